#include "toolbar/BlockedWindows.h"

#include <limits>

namespace velmora::toolbar {

void BlockedWindows::Blocked(const std::string& url) {
    if (count_ < std::numeric_limits<int32_t>::max()) ++count_;
    addresses_.insert(addresses_.begin(), url);
    if (addresses_.size() > kBlockedListed) addresses_.resize(kBlockedListed);
}

}  // namespace velmora::toolbar
