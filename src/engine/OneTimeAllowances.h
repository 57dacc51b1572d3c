#pragma once
// Addresses let through once: a window about to open, and a new frame the watcher would otherwise close.
// Each grant lasts a while; what is used or expired is judged as before.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace velmora::engine {

class OneTimeAllowances {
  public:
    static constexpr int32_t kDefaultLifetimeMs = 30000;
    // A client that grants without end cannot grow the list without end: the oldest grant goes first.
    static constexpr size_t kMaxGrants = 100;

    explicit OneTimeAllowances(Clock& clock) : clock_(clock) {}

    void SetLifetime(int32_t milliseconds) { lifetimeMs_ = milliseconds; }
    int32_t Lifetime() const { return lifetimeMs_; }

    // One answer "do not block" at open, one new frame spared, or both, for url from now on.
    void Grant(const std::string& url, bool atOpen, bool frame);
    // Each takes the grant it finds for url (compared as the exclusions are, without letter case) and
    // answers whether there was one.
    bool TakeAtOpen(const std::string& url);
    bool TakeFrame(const std::string& url);
    // Grants still open, of either kind.
    size_t Count();

  private:
    struct Entry {
        std::string url;
        int64_t expires = 0;
        bool atOpen = false;
        bool frame = false;
    };
    void DropExpired();
    bool Take(const std::string& url, bool Entry::*part);

    Clock& clock_;
    int32_t lifetimeMs_ = kDefaultLifetimeMs;
    std::vector<Entry> grants_;
};

}  // namespace velmora::engine
