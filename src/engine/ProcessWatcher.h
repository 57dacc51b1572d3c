#pragma once
// The watcher: on each tick, closes every new browser frame that is not judged safe, logs and reports it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/EnginePorts.h"
#include "engine/OneTimeAllowances.h"
#include "engine/OrderedList.h"

namespace velmora::engine {

// Adds each top-level window of the browser frame class to frames, topmost first, each handle once. On a
// failure of the window system the frames met so far stay in the list.
void CollectBrowserFrames(WindowSystem& windows, DistinctLongList& frames);
// Whether window is of the browser frame class.
bool IsBrowserFrame(WindowSystem& windows, WindowHandle window);

class ProcessWatcher {
  public:
    using KilledHandler = std::function<void(WindowHandle hwnd, const std::string& strCaption)>;

    ProcessWatcher(WatcherPorts ports, KilledHandler onKilled);

    // Handles of all top-level windows of the browser frame class, topmost first; nothing after an error,
    // which the procedure reports in its own box.
    std::unique_ptr<DistinctLongList> GetRunningBrowserList();

    // One tick of the watcher timer.
    void m_oTmrProcessWatcher_TimerFired(int32_t lngTHandle);

    // Start page first, then the Exclude entries in number order.
    void LoadExcludeList();
    void OpenLog();
    void WriteLog(const std::string& text);
    void CloseLog();
    const std::string& LogFileName() const { return logFileName_; }

    // The known browser frames: refreshed when killing starts, discarded when it stops.
    void RefreshKnownList() { known_ = GetRunningBrowserList(); }
    void DiscardKnownList() { known_.reset(); }
    const DistinctLongList* KnownList() const { return known_.get(); }

    const std::string& CurrentURL() const { return currentUrl_; }
    void SetCurrentURL(std::string url) { currentUrl_ = std::move(url); }
    const StringList& ExcludeList() const { return exclude_; }
    // Whether url begins with an entry of the exclusion list, in any letter case; empty entries never match.
    bool IsExcludedUrl(const std::string& url) const;
    // The first entry that excludes url by that rule; nothing when none does.
    std::optional<std::string> CoveringEntry(const std::string& url) const;
    // Writes entry after the last Exclude value of the store and judges by it from now on. Done when
    // written; on any other answer (the store could not say where the list ends, or refused the write)
    // nothing is changed.
    StoreStatus AppendExcludeEntry(const std::string& entry);
    // A window stopped before it opened: logged and reported as closed, with no window handle.
    void ReportBlocked(const std::string& url);
    // Grants that spare a new frame once; null: none are kept.
    void SetAllowances(OneTimeAllowances* allowances) { allowances_ = allowances; }
    void ClearBusy() { busy_ = false; }
    bool Busy() const { return busy_; }
    // Whether a tick would leave window open for want of a page title and look at it again: the frame
    // exists, is not known and has no title yet.
    bool AwaitsTitle(WindowHandle window);

  private:
    void Tick();
    void ReadLastUrl();
    DistinctLongList Candidates(const DistinctLongList& browsers) const;
    bool IsUntitled(WindowHandle window);
    // The "Window Title" the browser shows in place of its name, or its own name when none is set.
    std::string CustomBrowserName();
    bool IsExcluded();
    // A new frame the user asked for, taken from its grant: spared once, neither logged nor reported.
    bool IsAllowedOnce();
    void Kill(WindowHandle window, const std::string& report);

    WatcherPorts ports_;
    KilledHandler onKilled_;
    std::unique_ptr<DistinctLongList> known_;
    StringList exclude_;
    std::string currentUrl_;
    WindowHandle lastKilled_ = 0;
    bool busy_ = false;
    std::string logFileName_;
    std::unique_ptr<TextLogStream> log_;
    OneTimeAllowances* allowances_ = nullptr;
};

}  // namespace velmora::engine
