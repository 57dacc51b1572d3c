#include "toolbar/BlockedWindows.h"

#include <limits>
#include <vector>

namespace velmora::toolbar {

void BlockedWindows::Blocked(const std::string& url) {
    if (count_ < std::numeric_limits<int32_t>::max()) ++count_;
    // A page that opens the same window again and again lists it once, as its newest.
    std::erase(addresses_, url);
    addresses_.insert(addresses_.begin(), url);
    if (addresses_.size() > kBlockedListed) addresses_.resize(kBlockedListed);
}

}  // namespace velmora::toolbar
