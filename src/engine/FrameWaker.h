#pragma once
// The watcher's wake-up: besides the timer's ticks, a new browser frame is looked at as soon as the
// system tells of it, and again shortly after while it has no page title yet. A look is a tick of the
// watcher (same decisions, same log, same Killed); the wake-up changes only when a frame is looked at.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ProcessWatcher.h"
#include "platform/NewWindowNotifier.h"
#include "platform/Timer.h"

namespace velmora::engine {

class FrameWaker {
  public:
    // The follow-up looks of a frame without a title: this often, at most this many times, after which
    // the frame is left to the timer alone.
    static constexpr int32_t kFollowUpMs = 20;
    static constexpr int32_t kFollowUps = 10;

    // Whether the owner lets the watcher act now; asked before every look.
    using MayLook = std::function<bool()>;

    // owner is kept alive for the length of each look, which may let the owner's final release run.
    FrameWaker(ProcessWatcher& watcher, WindowSystem& windows, NewWindowNotifierFactory& notifiers,
               TimerFactory& timers, std::weak_ptr<const void> owner, MayLook mayLook);
    FrameWaker(const FrameWaker&) = delete;
    FrameWaker& operator=(const FrameWaker&) = delete;
    ~FrameWaker();

    // Listens while the watcher runs; a system that cannot tell of new windows leaves the timer alone.
    // Errors are not reported: without the wake-up the watcher still works on its timer.
    void Start(WindowHandle timerOwner);
    void Stop();
    bool Listening() const { return listening_; }
    // The frames still awaiting a title, each with the follow-up looks it has left.
    size_t Following() const { return followed_.size(); }
    bool FollowUpRunning() const { return followUp_ != nullptr; }

  private:
    struct Followed {
        WindowHandle window;
        int32_t looksLeft;
    };

    void FrameCreated(WindowHandle window);
    void FollowUpFired();
    // One tick of the watcher, unless a tick is running (a look never runs inside one) or the owner says
    // no; true when it ran.
    bool Look();
    bool IsBrowserFrame(WindowHandle window);
    void ArmFollowUp();
    void StopFollowUp();

    ProcessWatcher& watcher_;
    WindowSystem& windows_;
    TimerFactory& timers_;
    std::weak_ptr<const void> owner_;
    MayLook mayLook_;
    std::unique_ptr<NewWindowNotifier> notifier_;
    std::unique_ptr<Timer> followUp_;  // only while frames are followed
    WindowHandle timerOwner_ = 0;
    bool listening_ = false;
    std::vector<Followed> followed_;
};

}  // namespace velmora::engine
