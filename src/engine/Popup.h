#pragma once
// The killer: its state machine, its two timers, and the watcher it drives.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/FrameWaker.h"
#include "engine/OneTimeAllowances.h"
#include "engine/ProcessWatcher.h"

namespace velmora::engine {

enum class CurrentStatusEnum : int32_t { Started = 1, Stopped = 2, Paused = 3 };

// The outgoing events, delivered synchronously in the order they are raised.
class PopupEvents {
  public:
    virtual ~PopupEvents() = default;
    virtual void Killed(WindowHandle hwnd, const std::string& strCaption) = 0;
    virtual void Started() = 0;
    virtual void Stopped() = 0;
    virtual void Paused() = 0;
    virtual void Reset() = 0;
};

class Popup : public std::enable_shared_from_this<Popup> {
  public:
    // Creation runs under its own trap: an error shows its box and leaves the object usable.
    static std::shared_ptr<Popup> Create(Engine& engine);
    ~Popup();  // release, under its own trap

    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;

    // The COM shell's fan-out to connected clients; null for none.
    void SetEventSink(PopupEvents* sink) { events_ = sink; }

    void BeforeNavigate2(const std::string& URL, bool Cancel, int32_t lngHwnd, int32_t lngMemLoc,
                         const std::string& sLastURL);
    // Writes the address into "Last_URL" for a toolbar that may not write the store itself (a browser at
    // low integrity). It records the address only: the known frames stay as they are, so a popup that has
    // no title yet is still judged when it gets one. False when the engine's own write failed; an address
    // that fails CheckClientUrl is refused with an AutomationError and nothing is written. BeforeNavigate2
    // takes neither text when it fails the check, and answers all the same.
    bool RecordLastURL(const std::string& URL);
    // controllerRefCount is what the client's controller reports as RefCount.
    bool IsRunning(int32_t controllerRefCount) const;

    bool StopPopups() const { return stopPopups_; }
    void SetStopPopups(bool value) { stopPopups_ = value; }
    int32_t ParentHwnd() const { return parentHwnd_; }
    void SetParentHwnd(int32_t value) { parentHwnd_ = value; }
    const std::string& ParentURL() const { return parentUrl_; }
    // Throws AutomationError for text that is no address (CheckClientUrl).
    void SetParentURL(std::string value);

    CurrentStatusEnum CurrentStatus() const;
    void StartKiller();
    void StopKiller();
    void PauseKiller();

    int32_t PopupKillerInterval() const { return killerInterval_; }
    void SetPopupKillerInterval(int32_t value) { killerInterval_ = value; }
    int32_t PauseInterval() const { return pauseInterval_; }
    void SetPauseInterval(int32_t value) { pauseInterval_ = value; }

    // Rereads the exclusion list, the intervals and the pause key; errors reach the caller.
    void Reset();
    const std::string& LogFileName() const { return watcher_.LogFileName(); }
    bool TestPopupKiller() const { return true; }

    // Asked by a browser before it opens a window at URL: true blocks it. Only a started killer blocks,
    // and never a window whose URL begins with an excluded site or the start page. A blocked window is
    // logged and reported through Killed with a window handle of 0 and URL as the caption. An URL that fails
    // CheckClientUrl is refused with an AutomationError, unlogged.
    bool BlockNewWindow(const std::string& URL);
    // The same question with the browser's flags (NewWindow3's dwFlags). A window the user asked for, and a
    // dialog or help window, is never blocked, logged or reported; one the user asked for that becomes a
    // frame of its own is spared once by the watcher too. Any other window is judged as BlockNewWindow.
    bool BlockNewWindow3(const std::string& URL, int32_t dwFlags);
    // Lets URL through once, for a while: one BlockNewWindow answer False and one new frame spared, each
    // neither logged nor reported.
    void AllowOnce(const std::string& URL);
    OneTimeAllowances& Allowances() { return allowances_; }
    // The user's "always allow pop-ups from this site": adds the site of URL (SiteOfUrl) to the end of the
    // exclusion list in the store unless an entry already excludes URL, and judges by it at once. Returns
    // the entry added or the one that already excludes URL. Throws, changing nothing, for an address
    // without a site or a store that cannot take the entry.
    std::string AllowSite(const std::string& URL);

    ProcessWatcher& Watcher() { return watcher_; }
    const std::string& LastNavigation() const { return lastNavigation_; }
    bool PauseTimerPending() const { return pauseTimer_ != nullptr; }
    // The wake-up on a new frame; null when it could not be made (the timer watches alone then).
    const FrameWaker* Waker() const { return waker_.get(); }

  private:
    explicit Popup(Engine& engine);

    void Initialize();
    void SetStatus(CurrentStatusEnum status);
    void StartKilling();
    void StopKilling();
    void PauseKilling();
    void m_oTmrPause_TimerFired(int32_t lngTHandle);
    void LoadSettings();
    void LoadPauseKey();
    void RaiseKilled(WindowHandle hwnd, const std::string& url);

    Engine& engine_;
    bool started_ = false;
    bool stopped_ = false;
    bool paused_ = false;
    int32_t killerInterval_ = 0;
    int32_t pauseInterval_ = 0;
    bool stopPopups_ = false;
    int32_t parentHwnd_ = 0;
    std::string parentUrl_;
    std::string lastNavigation_;
    PopupEvents* events_ = nullptr;
    ProcessWatcher watcher_;
    std::unique_ptr<Timer> watcherTimer_;  // m_oTmrProcessWatcher
    std::unique_ptr<Timer> pauseTimer_;    // m_oTmrPause, only during a pause
    std::unique_ptr<FrameWaker> waker_;    // listens while the watcher timer runs
    OneTimeAllowances allowances_;
};

}  // namespace velmora::engine
