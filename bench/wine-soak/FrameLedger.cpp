/*
 * Records the soak run's browser windows and the windows pages ask for, under one mutex, and
 * classifies each by how its address begins. records_ holds one entry per Opened call, and spared_
 * runs parallel to it by index. latest_ maps a handle to its newest record, so Closed, Killed,
 * ClosingByRun and MarkSpared act on the window's current life even when a handle is reused.
 * Queries scan the records or the asks by round and kind, and Totals folds everything into one
 * summary.
 */
#include "FrameLedger.h"

#include <cwctype>

#include "Automation.h"
#include "SoakTexts.h"

namespace velmora::soak {

namespace {

bool StartsWithIgnoringCase(const std::wstring& text, const wchar_t* prefix) {
    size_t i = 0;
    // Compares only up to the prefix's length; a text shorter than the prefix fails, and an empty
    // prefix matches any text. For example, "ABCdef" starts with "abc".
    for (; prefix[i] != L'\0'; ++i) {
        if (i >= text.size() || std::towlower(text[i]) != std::towlower(prefix[i])) return false;
    }
    return true;
}

}  // namespace

FrameKind KindOfAddress(const std::wstring& url) {
    // The home site is tested before the ad and partner sites, so an address that matches several
    // prefixes takes the first kind.
    if (url.empty()) return FrameKind::Blank;
    if (StartsWithIgnoringCase(url, texts::kHomeSite)) return FrameKind::UserWindow;
    if (StartsWithIgnoringCase(url, texts::kAdSite)) return FrameKind::Popup;
    if (StartsWithIgnoringCase(url, texts::kPartnerSite)) return FrameKind::ExcludedPopup;
    return FrameKind::Other;
}

void FrameLedger::SetRound(int round) {
    std::lock_guard lock(mutex_);
    round_ = round;
}

void FrameLedger::Opened(HWND frame, const std::wstring& url) {
    std::lock_guard lock(mutex_);
    FrameRecord record;
    record.frame = frame;
    record.kind = KindOfAddress(url);
    record.round = round_;
    record.openedMs = winetest::NowMs();
    // A reused handle gets a new record and latest_ moves to it; the old record stays and is still
    // counted in its own round.
    latest_[frame] = records_.size();
    records_.push_back(record);
    // Keeps spared_ the same length as records_, so an index into one is valid for the other.
    spared_.push_back(false);
}

FrameRecord* FrameLedger::Latest(HWND frame) {
    // Takes no lock of its own; every caller already holds mutex_.
    const auto found = latest_.find(frame);
    return found == latest_.end() ? nullptr : &records_[found->second];
}

void FrameLedger::Closed(HWND frame) {
    std::lock_guard lock(mutex_);
    if (FrameRecord* record = Latest(frame)) {
        record->open = false;
        record->closedMs = winetest::NowMs();
    }
}

void FrameLedger::Asked(const std::wstring& url, bool created) {
    std::lock_guard lock(mutex_);
    asks_.push_back({KindOfAddress(url), round_, created});
}

int FrameLedger::Blocked(int round, FrameKind kind) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const Ask& ask : asks_) count += ask.round == round && ask.kind == kind && !ask.created;
    return count;
}

void FrameLedger::Killed(LONG frame) {
    std::lock_guard lock(mutex_);
    ++killedEvents_;
    // A frame of 0 names a window cancelled before it opened; it is counted separately and matched
    // to no record.
    if (frame == 0) {
        ++killedNoWindow_;
        return;
    }
    // Window handles cross the engine's interface as 32 bits; Wine's fit.
    FrameRecord* record = Latest(reinterpret_cast<HWND>(static_cast<intptr_t>(frame)));
    // A handle that Opened never saw is counted as unknown.
    if (record == nullptr) {
        ++killedUnknown_;
        return;
    }
    ++record->killedEvents;
}

void FrameLedger::ClosingByRun(HWND frame) {
    std::lock_guard lock(mutex_);
    if (FrameRecord* record = Latest(frame)) record->closedByRun = true;
}

void FrameLedger::MarkSpared(HWND frame) {
    std::lock_guard lock(mutex_);
    const auto found = latest_.find(frame);
    if (found == latest_.end()) return;
    const FrameRecord& record = records_[found->second];
    // Only a window still open and never named by Killed is marked, and nothing here clears a mark
    // once it is set.
    if (record.open && record.killedEvents == 0) spared_[found->second] = true;
}

int FrameLedger::Count(int round, FrameKind kind) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const FrameRecord& record : records_) count += record.round == round && record.kind == kind;
    return count;
}

std::vector<HWND> FrameLedger::OpenFrames(int round, FrameKind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<HWND> frames;
    for (const FrameRecord& record : records_) {
        if (record.open && record.round == round && record.kind == kind) frames.push_back(record.frame);
    }
    return frames;
}

std::vector<HWND> FrameLedger::OpenFrames(FrameKind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<HWND> frames;
    for (const FrameRecord& record : records_) {
        if (record.open && record.kind == kind) frames.push_back(record.frame);
    }
    return frames;
}

int FrameLedger::KilledEvents() const {
    std::lock_guard lock(mutex_);
    return killedEvents_;
}

LedgerTotals FrameLedger::Totals() const {
    std::lock_guard lock(mutex_);
    LedgerTotals totals;
    totals.killedEvents = killedEvents_;
    totals.killedUnknown = killedUnknown_;
    totals.killedNoWindow = killedNoWindow_;
    for (const Ask& ask : asks_) {
        if (ask.kind == FrameKind::Popup) {
            ++totals.asked;
            totals.blocked += !ask.created;
        } else if (ask.kind == FrameKind::ExcludedPopup) {
            ++totals.excludedAsked;
            totals.excludedBlocked += !ask.created;
        }
    }
    for (size_t i = 0; i < records_.size(); ++i) {
        const FrameRecord& record = records_[i];
        const bool reported = record.killedEvents > 0;
        switch (record.kind) {
            case FrameKind::Popup:
                ++totals.popups;
                // A popup that closed without ClosingByRun counts as closed by the engine. Its
                // latency is closedMs minus openedMs, so a popup opened at 1000 ms and closed at
                // 1250 ms gives 250.
                if (!record.open && !record.closedByRun) {
                    ++totals.popupsClosedByEngine;
                    totals.closeLatenciesMs.push_back(record.closedMs - record.openedMs);
                }
                totals.popupsReported += reported;
                break;
            case FrameKind::ExcludedPopup:
                ++totals.excluded;
                // An excluded popup that Killed named after it was marked is not counted as
                // spared.
                totals.excludedSpared += spared_[i] && !reported;
                totals.excludedReported += reported;
                break;
            case FrameKind::Blank:
                ++totals.blank;
                totals.blankClosedByRun += !record.open && record.closedByRun;
                totals.blankReported += reported;
                break;
            case FrameKind::UserWindow:
                ++totals.userWindows;
                totals.userWindowsReported += reported;
                break;
            // Other windows are counted in no total.
            case FrameKind::Other:
                break;
        }
    }
    return totals;
}

}  // namespace velmora::soak
