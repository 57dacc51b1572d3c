/*
 * Keeps a bounded list of expiring grants per address, each with an at-open part and a frame part.
 * Every grant, take and count first drops expired entries, and a grant leaves the list once both
 * its parts are taken.
 */
#include "engine/OneTimeAllowances.h"

#include <algorithm>

#include "shared/StringUtil.h"

namespace velmora::engine {

void OneTimeAllowances::Grant(const std::string& url, bool atOpen, bool frame) {
    // A grant with neither part could never be taken, so none is stored.
    if (!atOpen && !frame) return;
    DropExpired();
    // At kMaxGrants the front entry, the oldest, is dropped: with 100 grants held, a new one
    // removes the first.
    if (grants_.size() >= kMaxGrants) grants_.erase(grants_.begin());
    grants_.push_back({url, clock_.NowMilliseconds() + lifetimeMs_, atOpen, frame});
}

bool OneTimeAllowances::TakeAtOpen(const std::string& url) {
    return Take(url, &Entry::atOpen);
}

bool OneTimeAllowances::TakeFrame(const std::string& url) {
    return Take(url, &Entry::frame);
}

size_t OneTimeAllowances::Count() {
    DropExpired();
    return grants_.size();
}

void OneTimeAllowances::DropExpired() {
    const int64_t now = clock_.NowMilliseconds();
    // An entry expires at the stored millisecond itself, not after it.
    std::erase_if(grants_, [now](const Entry& entry) { return now >= entry.expires; });
}

bool OneTimeAllowances::Take(const std::string& url, bool Entry::*part) {
    DropExpired();
    // The oldest matching grant is used first, so that a second grant of the same address keeps its time.
    auto found = std::find_if(grants_.begin(), grants_.end(), [&](const Entry& entry) {
        // part picks which flag is tested, so TakeAtOpen leaves a grant's frame part for
        // TakeFrame, and the reverse.
        return entry.*part && EqualsNoCase(entry.url, url);
    });
    if (found == grants_.end()) return false;
    (*found).*part = false;
    if (!found->atOpen && !found->frame) grants_.erase(found);
    return true;
}

}  // namespace velmora::engine
