// The killer's wake-up on a new frame: a look as a tick would take it, at once and in a bounded follow-up,
// only while the watcher runs, never inside a running tick.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Popup.h"
#include "fakes/EngineFakes.h"
#include "shared/Schema.h"

namespace velmora::engine {
namespace {

using fakes::EngineFixture;

constexpr const char* kFrame = "IEFrame";
constexpr const char* kUntitled = "Microsoft Internet Explorer";
constexpr const char* kTitled = "Ad - Microsoft Internet Explorer";
constexpr const char* kAdUrl = "http://ads.example/pop";

class KillRecorder : public PopupEvents {
  public:
    void Killed(WindowHandle hwnd, const std::string& url) override {
        kills.push_back(std::to_string(hwnd) + " " + url);
        if (duringKilled) std::exchange(duringKilled, nullptr)();
    }
    void Started() override {}
    void Stopped() override { RunDuring(); }
    void Paused() override { RunDuring(); }
    void Reset() override {}
    std::vector<std::string> kills;
    std::function<void()> duringKilled;
    // Runs inside the next Stopped or Paused, as a notice arriving while the event is out.
    std::function<void()> duringStop;

  private:
    void RunDuring() {
        if (duringStop) std::exchange(duringStop, nullptr)();
    }
};

class FrameWakerTest : public ::testing::Test {
  protected:
    FrameWakerTest() {
        fx.engine.hiddenWindowHandle = 0x7770;
        fx.desktop.Open(kFrame, "Home - Microsoft Internet Explorer");
        fx.SetLastUrl(kAdUrl);
        popup = Popup::Create(fx.engine);
        popup->SetEventSink(&events);
    }
    // A frame opened by another program, as the system tells of it.
    WindowHandle OpenFrame(const char* caption, const char* className = kFrame) {
        WindowHandle window = fx.desktop.Open(className, caption);
        fx.newWindows.Announce(window);
        return window;
    }
    fakes::ManualTimer* WatcherTimer() { return fx.timers.live.at(0); }
    // The timers beyond the watcher's that run: the follow-up, as nothing else runs in these tests.
    std::vector<fakes::ManualTimer*> OtherRunningTimers() {
        std::vector<fakes::ManualTimer*> running;
        for (size_t i = 1; i < fx.timers.live.size(); ++i) {
            if (fx.timers.live[i]->Running()) running.push_back(fx.timers.live[i]);
        }
        return running;
    }
    fakes::ManualTimer* FollowUp() {
        std::vector<fakes::ManualTimer*> running = OtherRunningTimers();
        return running.size() == 1 ? running.front() : nullptr;
    }
    std::string Kill(WindowHandle window) const { return std::to_string(window) + " " + kAdUrl; }

    EngineFixture fx;
    std::shared_ptr<Popup> popup;
    KillRecorder events;
};

// Each look decides as a tick does: the same windows closed, logged and reported, the same ones spared.
TEST_F(FrameWakerTest, ALookAtOnceDecidesAsATickWould) {
    struct Case {
        const char* name;
        const char* className;
        const char* caption;
        const char* excluded;  // an Exclude entry, or null
        bool killed;
        bool followed;  // looked at again shortly after
    } cases[] = {
        {"titled frame", kFrame, kTitled, nullptr, true, false},
        {"untitled frame", kFrame, kUntitled, nullptr, false, true},
        {"empty caption", kFrame, "", nullptr, false, true},
        {"excluded address", kFrame, kTitled, "http://ADS.example/", false, false},
        {"another class", "IEFrameX", kTitled, nullptr, false, false},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        KillRecorder recorder;
        f.engine.hiddenWindowHandle = 0x7770;
        f.SetLastUrl(kAdUrl);
        if (c.excluded)
            f.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", c.excluded);
        std::shared_ptr<Popup> p = Popup::Create(f.engine);
        p->SetEventSink(&recorder);
        p->StartKiller();
        WindowHandle window = f.desktop.Open(c.className, c.caption);
        f.newWindows.Announce(window);

        const std::vector<std::string> expected =
            c.killed ? std::vector<std::string>{std::to_string(window) + " " + kAdUrl}
                     : std::vector<std::string>{};
        EXPECT_EQ(recorder.kills, expected) << c.name;
        EXPECT_EQ(f.desktop.CloseRequests(window), c.killed ? 1 : 0) << c.name;
        EXPECT_EQ(f.Log(), c.killed ? std::string(kAdUrl) + "\r\n" : std::string()) << c.name;
        ASSERT_NE(p->Waker(), nullptr);
        EXPECT_EQ(p->Waker()->Following(), c.followed ? 1u : 0u) << c.name;
        EXPECT_EQ(p->Waker()->FollowUpRunning(), c.followed) << c.name;
        EXPECT_TRUE(f.box.shown.empty()) << c.name;
    }
}

TEST_F(FrameWakerTest, AnUntitledFrameIsLookedAtAgainUntilItCarriesATitle) {
    popup->StartKiller();
    WindowHandle frame = OpenFrame(kUntitled);
    ASSERT_NE(FollowUp(), nullptr);
    FollowUp()->Fire();
    FollowUp()->Fire();
    EXPECT_TRUE(events.kills.empty());
    EXPECT_EQ(FollowUp()->Interval(), FrameWaker::kFollowUpMs);

    fx.desktop.SetCaption(frame, kTitled);
    FollowUp()->Fire();
    EXPECT_EQ(events.kills, std::vector<std::string>{Kill(frame)});
    EXPECT_EQ(popup->Waker()->Following(), 0u);
    EXPECT_TRUE(OtherRunningTimers().empty()) << "nothing left to follow: the follow-up ends";
    EXPECT_TRUE(WatcherTimer()->Running());
    EXPECT_EQ(WatcherTimer()->RunningInterval(), 1000) << "the watcher timer keeps its interval";
}

// A frame that never gets a title costs a bounded number of looks, then only the timer's ticks.
TEST_F(FrameWakerTest, TheFollowUpOfAFrameThatStaysUntitledIsBounded) {
    popup->StartKiller();
    WindowHandle frame = OpenFrame(kUntitled);
    int looks = 0;
    while (fakes::ManualTimer* followUp = FollowUp()) {
        followUp->Fire();
        ASSERT_LE(++looks, FrameWaker::kFollowUps);
    }
    EXPECT_EQ(looks, FrameWaker::kFollowUps);
    EXPECT_EQ(popup->Waker()->Following(), 0u);

    // The timer still watches it.
    fx.desktop.SetCaption(frame, kTitled);
    WatcherTimer()->Fire();
    EXPECT_EQ(events.kills, std::vector<std::string>{Kill(frame)});
}

// The bound is each frame's own: a frame told of later keeps the follow-up going for its own looks only.
TEST_F(FrameWakerTest, EachFollowedFrameHasItsOwnBound) {
    popup->StartKiller();
    OpenFrame(kUntitled);
    for (int i = 0; i < FrameWaker::kFollowUps - 1; ++i) FollowUp()->Fire();
    OpenFrame(kUntitled);
    EXPECT_EQ(popup->Waker()->Following(), 2u);
    FollowUp()->Fire();
    EXPECT_EQ(popup->Waker()->Following(), 1u) << "the first frame's looks are used up";
    int looks = 1;
    while (fakes::ManualTimer* followUp = FollowUp()) {
        followUp->Fire();
        ASSERT_LE(++looks, FrameWaker::kFollowUps);
    }
    EXPECT_EQ(looks, FrameWaker::kFollowUps);
    EXPECT_TRUE(events.kills.empty());
}

TEST_F(FrameWakerTest, NothingIsLookedAtWhileTheKillerIsStoppedOrPaused) {
    struct Case {
        const char* name;
        std::function<void(Popup&)> toState;
    } cases[] = {
        {"never started", [](Popup&) {}},
        {"stopped",
         [](Popup& p) {
             p.StartKiller();
             p.StopKiller();
         }},
        {"paused",
         [](Popup& p) {
             p.StartKiller();
             p.PauseKiller();
         }},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        KillRecorder recorder;
        f.engine.hiddenWindowHandle = 0x7770;
        std::shared_ptr<Popup> p = Popup::Create(f.engine);
        p->SetEventSink(&recorder);
        c.toState(*p);
        WindowHandle titled = f.desktop.Open(kFrame, kTitled);
        WindowHandle untitled = f.desktop.Open(kFrame, kUntitled);
        f.newWindows.Announce(titled);
        f.newWindows.Announce(untitled);
        EXPECT_FALSE(f.newWindows.Listening()) << c.name;
        EXPECT_TRUE(recorder.kills.empty()) << c.name;
        EXPECT_TRUE(f.desktop.Posted().empty()) << c.name;
        EXPECT_EQ(p->Watcher().KnownList(), nullptr)
            << c.name << ": a look would have taken the frames as known";
        EXPECT_FALSE(p->Waker()->FollowUpRunning()) << c.name;
    }
}

// A client's handler of Stopped or Paused runs before the watcher is stopped; a notice then is not looked at.
TEST_F(FrameWakerTest, ANoticeWhileStoppedOrPausedIsRaisedIsNotLookedAt) {
    const std::function<void(Popup&)> stops[] = {[](Popup& p) { p.StopKiller(); },
                                                 [](Popup& p) { p.PauseKiller(); }};
    for (const auto& stop : stops) {
        EngineFixture f;
        KillRecorder recorder;
        f.engine.hiddenWindowHandle = 0x7770;
        std::shared_ptr<Popup> p = Popup::Create(f.engine);
        p->SetEventSink(&recorder);
        p->StartKiller();
        WindowHandle titled = 0;
        recorder.duringStop = [&] {
            titled = f.desktop.Open(kFrame, kTitled);
            f.newWindows.Announce(titled);
        };
        stop(*p);
        ASSERT_NE(titled, 0);
        EXPECT_TRUE(recorder.kills.empty());
        EXPECT_EQ(f.desktop.CloseRequests(titled), 0);
        EXPECT_FALSE(p->Waker()->FollowUpRunning());
    }
}

// Stopping or pausing while a frame is followed ends the follow-up; a later start hears new frames again.
TEST_F(FrameWakerTest, StoppingEndsTheFollowUpAndStartingListensAgain) {
    popup->StartKiller();
    WindowHandle waiting = OpenFrame(kUntitled);
    ASSERT_NE(FollowUp(), nullptr);
    popup->PauseKiller();
    EXPECT_EQ(popup->Waker()->Following(), 0u);
    EXPECT_FALSE(popup->Waker()->FollowUpRunning());
    fx.desktop.SetCaption(waiting, kTitled);

    popup->StartKiller();  // takes the frames open now as known, the titled one among them
    WindowHandle next = OpenFrame(kTitled);
    EXPECT_EQ(events.kills, std::vector<std::string>{Kill(next)});
    EXPECT_EQ(fx.desktop.CloseRequests(waiting), 0);
}

// A frame told of while a tick runs (its close request lets pending messages run) waits for the follow-up:
// the running tick's candidates stay its own, and no second tick runs inside it.
TEST_F(FrameWakerTest, ANoticeDuringATickIsLookedAtAfterIt) {
    popup->StartKiller();
    WindowHandle first = fx.desktop.Open(kFrame, kTitled);
    WindowHandle second = 0;
    fx.pump.Post([&] { second = OpenFrame(kTitled); });
    WatcherTimer()->Fire();
    ASSERT_NE(second, 0);
    EXPECT_EQ(events.kills, std::vector<std::string>{Kill(first)});
    ASSERT_NE(FollowUp(), nullptr);
    fx.desktop.DeliverPostedCloses();
    FollowUp()->Fire();
    EXPECT_EQ(events.kills, (std::vector<std::string>{Kill(first), Kill(second)}));
    EXPECT_EQ(fx.Log(), std::string(kAdUrl) + "\r\n" + kAdUrl + "\r\n");
}

// The last client may let go of the killer inside a look's Killed event; the look ends cleanly.
TEST_F(FrameWakerTest, TheKillerMayBeReleasedInsideALook) {
    popup->StartKiller();
    std::weak_ptr<Popup> watched = popup;
    events.duringKilled = [&] { popup.reset(); };
    WindowHandle first = OpenFrame(kUntitled);
    fx.desktop.SetCaption(first, kTitled);
    FollowUp()->Fire();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(events.kills, std::vector<std::string>{Kill(first)});
    EXPECT_TRUE(fx.timers.live.empty()) << "every timer went with the killer";
    EXPECT_TRUE(fx.newWindows.live.empty());
}

}  // namespace
}  // namespace velmora::engine
