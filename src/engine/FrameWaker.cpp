#include "engine/FrameWaker.h"

#include <algorithm>

namespace velmora::engine {

FrameWaker::FrameWaker(ProcessWatcher& watcher, WindowSystem& windows, NewWindowNotifierFactory& notifiers,
                       TimerFactory& timers, std::weak_ptr<const void> owner, MayLook mayLook)
    : watcher_(watcher), windows_(windows), timers_(timers), owner_(std::move(owner)),
      mayLook_(std::move(mayLook)) {
    notifier_ = notifiers.CreateNotifier();
    // The handlers hold the owner, which holds this object, for the length of the call.
    notifier_->SetCreatedHandler([this, owner = owner_](WindowHandle window) {
        if (auto keep = owner.lock()) FrameCreated(window);
    });
}

FrameWaker::~FrameWaker() {
    Stop();
}

void FrameWaker::Start(WindowHandle timerOwner) {
    timerOwner_ = timerOwner;
    try {
        listening_ = notifier_->Listen();
    } catch (...) {
        listening_ = false;
    }
}

void FrameWaker::Stop() {
    listening_ = false;
    followed_.clear();
    try {
        notifier_->StopListening();
    } catch (...) {
    }
    StopFollowUp();
}

void FrameWaker::FrameCreated(WindowHandle window) {
    if (!listening_ || !IsBrowserFrame(window)) return;
    auto found = std::find_if(followed_.begin(), followed_.end(),
                              [&](const Followed& f) { return f.window == window; });
    if (found == followed_.end()) {
        followed_.push_back({window, kFollowUps});
    } else {
        found->looksLeft = kFollowUps;  // a handle used again: a new frame
    }
    if (Look()) {
        // The look may have stopped the watcher, or closed or spared the frame.
        std::erase_if(followed_, [&](const Followed& f) { return !watcher_.AwaitsTitle(f.window); });
    }
    ArmFollowUp();
}

void FrameWaker::FollowUpFired() {
    if (!listening_) return;
    const bool looked = Look();
    // A look skipped because a tick was running still counts: the follow-up ends in bounded time.
    std::erase_if(followed_, [&](Followed& f) {
        return --f.looksLeft <= 0 || (looked && !watcher_.AwaitsTitle(f.window));
    });
    ArmFollowUp();
}

bool FrameWaker::Look() {
    if (watcher_.Busy() || (mayLook_ && !mayLook_())) return false;
    watcher_.m_oTmrProcessWatcher_TimerFired(0);
    return true;
}

bool FrameWaker::IsBrowserFrame(WindowHandle window) {
    try {
        return engine::IsBrowserFrame(windows_, window);
    } catch (...) {
        return false;  // the timer's tick still meets it
    }
}

void FrameWaker::ArmFollowUp() {
    if (!listening_ || followed_.empty()) {
        StopFollowUp();
        return;
    }
    if (followUp_) return;
    try {
        // Made only while frames are followed: an idle engine has no timer more than before.
        followUp_ = timers_.CreateTimer();
        followUp_->SetFiredHandler([this, owner = owner_](int32_t) {
            if (auto keep = owner.lock()) FollowUpFired();
        });
        followUp_->SetInterval(kFollowUpMs);
        followUp_->StartTimer(timerOwner_);
    } catch (...) {
        followUp_.reset();
        followed_.clear();  // the frames are left to the watcher timer
    }
}

void FrameWaker::StopFollowUp() {
    followUp_.reset();  // also from inside its own handler, which a timer allows
}

}  // namespace velmora::engine
