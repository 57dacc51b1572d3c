#pragma once
// The windows the engine blocked on the current page: how many, and the last addresses, newest first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::toolbar {

inline constexpr size_t kBlockedListed = 10;

class BlockedWindows {
  public:
    // A new page began loading in the window: it has blocked nothing yet.
    void PageBegan() {
        count_ = 0;
        addresses_.clear();
    }
    void Blocked(const std::string& url);
    // Windows blocked since the page began loading; may exceed the addresses kept.
    int32_t Count() const { return count_; }
    // The last kBlockedListed addresses, newest first, each once.
    const std::vector<std::string>& Addresses() const { return addresses_; }

  private:
    int32_t count_ = 0;
    std::vector<std::string> addresses_;
};

}  // namespace velmora::toolbar
