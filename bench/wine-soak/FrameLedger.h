#pragma once
// Every browser window of the soak run, as the demonstration browser reports it from its threads, with
// what happened to it: who closed it and how often the engine's Killed named it. Thread-safe.
#include "shared/win32/WinInclude.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::soak {

enum class FrameKind {
    UserWindow,     // opened on the start page before the killer started: never to be closed
    Popup,          // a page's popup on another site: to be closed by the engine
    ExcludedPopup,  // a page's popup on an excluded site: to be spared
    Blank,          // a window with its toolbar and no page yet: left alone by its caption
    Other
};

FrameKind KindOfAddress(const std::wstring& url);

struct FrameRecord {
    HWND frame = nullptr;
    FrameKind kind = FrameKind::Other;
    int round = -1;
    double openedMs = 0;
    double closedMs = 0;
    bool open = true;
    bool closedByRun = false;  // the soak run asked it to close (excluded popups, blank windows, the end)
    int killedEvents = 0;
};

struct LedgerTotals {
    int popups = 0, popupsClosedByEngine = 0, popupsReported = 0;
    int excluded = 0, excludedSpared = 0, excludedReported = 0;
    int blank = 0, blankClosedByRun = 0, blankReported = 0;
    int userWindows = 0, userWindowsReported = 0;
    int killedEvents = 0, killedUnknown = 0;
    // Windows asked for by pages (NewWindow3): on another site, cancelled before they opened, and the
    // Killed events without a window; on an excluded site, cancelled (none should be).
    int asked = 0, blocked = 0, killedNoWindow = 0;
    int excludedAsked = 0, excludedBlocked = 0;
    std::vector<double> closeLatenciesMs;  // popup opened to popup gone
};

class FrameLedger {
  public:
    // Every window opened from now on belongs to this round.
    void SetRound(int round);
    // From the browser's threads.
    void Opened(HWND frame, const std::wstring& url);
    void Closed(HWND frame);
    // From the browser's threads: a window a page asked for, created or cancelled before it opened.
    void Asked(const std::wstring& url, bool created);
    // From the engine's Killed event; 0 for a window cancelled before it opened.
    void Killed(LONG frame);
    // The run closes these itself; they are not counted as closed by the engine.
    void ClosingByRun(HWND frame);
    // Excluded popups judged: still open and never named by Killed.
    void MarkSpared(HWND frame);

    int Count(int round, FrameKind kind) const;
    // Windows of this kind that pages of the round asked for and that were cancelled before they opened.
    int Blocked(int round, FrameKind kind) const;
    std::vector<HWND> OpenFrames(int round, FrameKind kind) const;
    std::vector<HWND> OpenFrames(FrameKind kind) const;
    int KilledEvents() const;
    LedgerTotals Totals() const;

  private:
    FrameRecord* Latest(HWND frame);

    mutable std::mutex mutex_;
    int round_ = -1;
    std::vector<FrameRecord> records_;
    std::vector<bool> spared_;
    std::unordered_map<HWND, size_t> latest_;
    int killedEvents_ = 0;
    int killedUnknown_ = 0;
    int killedNoWindow_ = 0;
    struct Ask {
        FrameKind kind;
        int round;
        bool created;
    };
    std::vector<Ask> asks_;
};

}  // namespace velmora::soak
