/*
 * Exercises the popup killer's states (Stopped, Started, Paused) and what each transition does to
 * the event sink and the timers. The first live timer is the watcher and a second one is the pause
 * timer. The tests also cover reading interval settings and Reset, watcher ticks closing new
 * frames, BeforeNavigate2, and judging addresses through BlockNewWindow and RecordLastURL.
 * Exclusions must match the same way on every path and in every script, and text that is no
 * address must be refused. Most tests build a fresh EngineFixture so that no state leaks between
 * cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "engine/Popup.h"
#include "fakes/EngineFakes.h"
#include "shared/AutomationError.h"
#include "shared/ClientUrl.h"
#include "shared/Schema.h"

namespace velmora::engine {
namespace {

using fakes::EngineFixture;
using S = CurrentStatusEnum;

// Records each event with the status a client's handler would read at that moment.
class EventRecorder : public PopupEvents {
  public:
    // Holds a reference to the shared_ptr rather than a copy, so the recorder can be built before
    // the popup exists and still read it later.
    explicit EventRecorder(std::shared_ptr<Popup>& popup) : popup_(popup) {}
    void Killed(WindowHandle hwnd, const std::string& url) override {
        log.push_back("Killed " + std::to_string(hwnd) + " " + url);
    }
    void Started() override { Record("Started"); }
    void Stopped() override { Record("Stopped"); }
    void Paused() override { Record("Paused"); }
    void Reset() override { Record("Reset"); }
    std::vector<std::string> log;
    std::vector<S> statusSeen;
    // Runs inside the next event of that name, as a client's call arriving while the engine waits on a sink.
    std::string callDuring;
    // Stored with callDuring; it runs once, inside the first event whose name matches.
    std::function<void()> call;

  private:
    // Logs the event name together with the status at that moment, so a test can see that the
    // status changes before the event is raised.
    void Record(const char* name) {
        log.push_back(name);
        statusSeen.push_back(popup_->CurrentStatus());
        // std::exchange clears call before invoking it, so any event the call itself raises cannot
        // run it a second time.
        if (call && callDuring == name) std::exchange(call, nullptr)();
    }
    std::shared_ptr<Popup>& popup_;
};

class PopupTest : public ::testing::Test {
  protected:
    void Create() {
        // Set before Create because the watcher timer takes this handle as its owner (checked as
        // 0x7770 below).
        fx.engine.hiddenWindowHandle = 0x7770;
        popup = Popup::Create(fx.engine);
        popup->SetEventSink(&events);
    }
    // at(0) throws instead of reading past the end if the popup made no timer.
    fakes::ManualTimer* WatcherTimer() { return fx.timers.live.at(0); }
    // Returns nullptr unless a second timer exists, which here means no pause is pending.
    fakes::ManualTimer* PauseTimer() { return fx.timers.live.size() > 1 ? fx.timers.live.at(1) : nullptr; }

    EngineFixture fx;
    std::shared_ptr<Popup> popup;
    // Declared after popup so it binds to that member; popup is declared after fx, so it is
    // destroyed before the fixture it uses.
    EventRecorder events{popup};
};

// A call that arrives while an event is out decides the final state; the timers follow it.
TEST_F(PopupTest, ACallDuringTheKillersOwnEventIsNotUndone) {
    struct Case {
        const char* name;
        std::function<void(Popup&)> before;
        std::function<void(Popup&)> action;
        const char* during;
        std::function<void(Popup&)> call;
        S status;
        bool watching;
    } cases[] = {
        {"stop during Started", nullptr, [](Popup& p) { p.StartKiller(); }, "Started",
         [](Popup& p) { p.StopKiller(); }, S::Stopped, false},
        {"pause during Started", nullptr, [](Popup& p) { p.StartKiller(); }, "Started",
         [](Popup& p) { p.PauseKiller(); }, S::Paused, false},
        {"stop during Paused", [](Popup& p) { p.StartKiller(); }, [](Popup& p) { p.PauseKiller(); }, "Paused",
         [](Popup& p) { p.StopKiller(); }, S::Stopped, false},
        {"start during Stopped", [](Popup& p) { p.StartKiller(); }, [](Popup& p) { p.StopKiller(); },
         "Stopped", [](Popup& p) { p.StartKiller(); }, S::Started, true},
    };
    // Each case gets its own fixture and recorder so timers and events from earlier cases cannot
    // leak in.
    for (const Case& c : cases) {
        EngineFixture f;
        std::shared_ptr<Popup> p;
        EventRecorder recorder{p};
        f.engine.hiddenWindowHandle = 0x7770;
        p = Popup::Create(f.engine);
        p->SetEventSink(&recorder);
        if (c.before) c.before(*p);
        recorder.callDuring = c.during;
        // Captures c and p by reference; both outlive the action that triggers the call.
        recorder.call = [&] { c.call(*p); };
        c.action(*p);
        EXPECT_EQ(p->CurrentStatus(), c.status) << c.name;
        // Only "start during Stopped" ends Started, so only that case leaves the watcher running.
        EXPECT_EQ(f.timers.live.at(0)->Running(), c.watching) << c.name;
        // Only a pause that stands may leave a pause timer running, and it must be the only one.
        for (size_t i = 1; i < f.timers.live.size(); ++i) {
            if (c.status != S::Paused) {
                EXPECT_FALSE(f.timers.live[i]->Running()) << c.name;
            }
        }
        // Whatever timer is left must not bring the killer back to life by itself.
        for (int tick = 0; tick < 3; ++tick) {
            // Fires every leftover timer three times to prove none restarts a killer that should
            // stay stopped.
            for (size_t i = 1; i < f.timers.live.size(); ++i) f.timers.live[i]->Fire();
        }
        if (c.status == S::Stopped) {
            EXPECT_EQ(p->CurrentStatus(), S::Stopped) << c.name;
            EXPECT_FALSE(f.timers.live.at(0)->Running()) << c.name;
        }
    }
}

TEST_F(PopupTest, ANewKillerIsStoppedWithDefaultIntervalsAndRaisesNothing) {
    Create();
    EXPECT_EQ(popup->CurrentStatus(), S::Stopped);
    // Without any settings the watcher interval is 1000 and the pause interval 5000.
    EXPECT_EQ(popup->PopupKillerInterval(), 1000);
    EXPECT_EQ(popup->PauseInterval(), 5000);
    EXPECT_FALSE(WatcherTimer()->Running());
    EXPECT_EQ(popup->LogFileName(), "C:\\Program Files\\Velmora\\ClosedWndLog.log");
    EXPECT_TRUE(events.log.empty());
    EXPECT_TRUE(fx.box.shown.empty());
}

TEST_F(PopupTest, SettingsAreReadUnderEitherLetterCase) {
    fx.SetSetting("txtSpeed", "250");
    // The text 2000.5 comes back as a pause interval of 2000.
    fx.SetSetting("TXTPAUSE", "2000.5");
    Create();
    EXPECT_EQ(popup->PopupKillerInterval(), 250);
    EXPECT_EQ(popup->PauseInterval(), 2000);
}

TEST_F(PopupTest, TransitionsRaiseEventsAfterTheStatusChangesAndBeforeTheTimers) {
    Create();
    struct Step {
        // A pointer to a Popup member function, called through ->* on the raw pointer.
        void (Popup::*call)();
        S status;
        const char* event;  // nullptr: none
        bool watcherRunning;
    } steps[] = {
        {&Popup::StopKiller, S::Stopped, nullptr, false},
        {&Popup::PauseKiller, S::Stopped, nullptr, false},
        {&Popup::StartKiller, S::Started, "Started", true},
        {&Popup::StartKiller, S::Started, nullptr, true},
        {&Popup::PauseKiller, S::Paused, "Paused", false},
        {&Popup::PauseKiller, S::Paused, nullptr, false},
        {&Popup::StartKiller, S::Started, "Started", true},
        {&Popup::StopKiller, S::Stopped, "Stopped", false},
    };
    for (const Step& step : steps) {
        size_t before = events.log.size();
        (popup.get()->*step.call)();
        EXPECT_EQ(popup->CurrentStatus(), step.status);
        if (step.event) {
            ASSERT_EQ(events.log.size(), before + 1);
            EXPECT_EQ(events.log.back(), step.event);
            // The recorder read the status while handling the event, so the status was already the
            // new one when the event went out.
            EXPECT_EQ(events.statusSeen.back(), step.status);
        } else {
            EXPECT_EQ(events.log.size(), before);
        }
        EXPECT_EQ(WatcherTimer()->Running(), step.watcherRunning);
    }
}

TEST_F(PopupTest, StartingTakesAFreshKnownListAndTheIntervalOfThatMoment) {
    WindowHandle open = fx.desktop.Open("IEFrame", "Open before");
    Create();
    popup->SetPopupKillerInterval(100);
    popup->StartKiller();
    // The watcher runs at the interval set before StartKiller.
    EXPECT_EQ(WatcherTimer()->RunningInterval(), 100);
    EXPECT_EQ(WatcherTimer()->Owner(), 0x7770);
    EXPECT_EQ(popup->Watcher().KnownList()->Items(), std::vector<WindowHandle>{open});
    // The running timer keeps 100; the new value waits for the next start.
    popup->SetPopupKillerInterval(500);  // takes effect at the next start only
    EXPECT_EQ(WatcherTimer()->RunningInterval(), 100);
    popup->StopKiller();
    // Stopping discards the known list.
    EXPECT_EQ(popup->Watcher().KnownList(), nullptr);
}

TEST_F(PopupTest, APauseEndsByItselfAndRestartsWithTheFramesThenOpen) {
    // The pause timer takes its interval from txtPause, giving 3000 here.
    fx.SetSetting("txtPause", "3000");
    Create();
    popup->StartKiller();
    popup->PauseKiller();
    ASSERT_NE(PauseTimer(), nullptr);
    EXPECT_EQ(PauseTimer()->RunningInterval(), 3000);
    WindowHandle openedDuringPause = fx.desktop.Open("IEFrame", "During pause");
    // The pause ends by itself: the killer restarts and raises Started a second time.
    PauseTimer()->Fire();
    EXPECT_EQ(events.log, (std::vector<std::string>{"Started", "Paused", "Started"}));
    EXPECT_EQ(PauseTimer(), nullptr);  // released by its own tick
    EXPECT_EQ(popup->CurrentStatus(), S::Started);
    // Restarting snapshots the frames open at that moment, so the frame opened during the pause
    // counts as known.
    EXPECT_EQ(popup->Watcher().KnownList()->Items(), std::vector<WindowHandle>{openedDuringPause});
}

TEST_F(PopupTest, AStartDuringAPauseLetsThePauseEndChangeNothing) {
    Create();
    popup->StartKiller();
    popup->PauseKiller();
    fakes::ManualTimer* pause = PauseTimer();
    popup->StartKiller();
    // The earlier StartKiller already ended the pause, so this late tick adds no event.
    pause->Fire();
    EXPECT_EQ(events.log, (std::vector<std::string>{"Started", "Paused", "Started"}));
    EXPECT_EQ(popup->CurrentStatus(), S::Started);
}

TEST_F(PopupTest, AStopDuringAPauseCancelsTheEndOfThePause) {
    Create();
    popup->StartKiller();
    popup->PauseKiller();
    popup->StopKiller();
    // Stopping cancels the pending end of the pause and releases its timer.
    EXPECT_FALSE(popup->PauseTimerPending());
    EXPECT_EQ(PauseTimer(), nullptr);
    EXPECT_EQ(popup->CurrentStatus(), S::Stopped);
    EXPECT_EQ(events.log.back(), "Stopped");
}

TEST_F(PopupTest, ResetRereadsExclusionsIntervalsAndPauseKeyButKeepsTheRunningTimer) {
    Create();
    popup->StartKiller();
    fx.SetSetting("txtSpeed", "300");
    fx.SetSetting("Pause Key", "F8");
    // Writes exclusion entry "0", which Reset must pick up.
    fx.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", "http://ok.example");
    popup->Reset();
    EXPECT_EQ(events.log.back(), "Reset");
    EXPECT_EQ(popup->PopupKillerInterval(), 300);
    // Reset changes the stored interval but not the watcher that is already running.
    EXPECT_EQ(WatcherTimer()->RunningInterval(), 1000);
    EXPECT_TRUE(WatcherTimer()->Running());
    EXPECT_EQ(fx.engine.pauseKeyText, "F8");
    EXPECT_EQ(popup->Watcher().ExcludeList().Items(), std::vector<std::string>{"http://ok.example"});
}

TEST_F(PopupTest, BadIntervalTextsFailResetWithTheConversionErrorAndLeaveTheKillerUsable) {
    Create();
    struct Case {
        const char* text;
        int32_t error;
    } cases[] = {{"99999", 6}, {"fast", 13}, {"40000", 6}};
    for (const Case& c : cases) {
        fx.SetSetting("txtPause", c.text);
        try {
            popup->Reset();
            ADD_FAILURE() << c.text;
        } catch (const AutomationError& error) {
            EXPECT_EQ(error.Number(), c.error);
        }
    }
    // A failed Reset raises no Reset event.
    EXPECT_TRUE(std::find(events.log.begin(), events.log.end(), "Reset") == events.log.end());
    fx.SetSetting("txtPause", "5000");
    popup->Reset();
    popup->StartKiller();
    EXPECT_EQ(popup->CurrentStatus(), S::Started);
}

TEST_F(PopupTest, ABadIntervalAtCreationShowsTheInitializeBox) {
    fx.SetSetting("txtspeed", "99999");
    Create();
    ASSERT_EQ(fx.box.shown.size(), 1u);
    EXPECT_EQ(fx.box.shown[0].title, "Popup.Class_Initialize");
    // Creation does not throw; the conversion error appears in a message box titled after the
    // initializer.
    EXPECT_EQ(fx.box.shown[0].text, "Error: 6 Description: Overflow");
    popup->StartKiller();  // still usable
    EXPECT_TRUE(WatcherTimer()->Running());
}

TEST_F(PopupTest, TicksCloseNewFramesAndRaiseKilled) {
    // The frame open before StartKiller is known and is spared; only a frame opening afterwards is
    // a candidate.
    fx.desktop.Open("IEFrame", "Main");
    Create();
    popup->StartKiller();
    WindowHandle popupFrame = fx.desktop.Open("IEFrame", "Ad");
    fx.SetLastUrl("http://ad.example");
    // The tick closes the new frame, raises Killed with its handle and the last URL, and appends
    // that URL with CRLF to the log.
    WatcherTimer()->Fire();
    EXPECT_EQ(events.log.back(), "Killed " + std::to_string(popupFrame) + " http://ad.example");
    EXPECT_EQ(fx.Log(), "http://ad.example\r\n");
}

TEST_F(PopupTest, AStopInsideATickLetsTheTickFinishWithItsOwnCandidates) {
    Create();
    popup->StartKiller();
    WindowHandle a = fx.desktop.Open("IEFrame", "A");
    WindowHandle b = fx.desktop.Open("IEFrame", "B");
    // The posted stop runs while the tick pumps messages, halfway through the tick.
    fx.pump.Post([&] { popup->StopKiller(); });
    WatcherTimer()->Fire();
    // The tick still closes both candidates it had found, posting to b before a, the reverse of
    // opening order.
    EXPECT_EQ(fx.desktop.Posted(), (std::vector<WindowHandle>{b, a}));
    EXPECT_EQ(popup->CurrentStatus(), S::Stopped);
    EXPECT_FALSE(WatcherTimer()->Running());
}

TEST_F(PopupTest, BeforeNavigate2SetsTheUrlAndRefreshesKnownFramesOnlyForASingleBrowser) {
    Create();
    struct Case {
        int32_t refCount;
        bool configStatus;
        bool refreshes;
    } cases[] = {{1, false, true}, {2, true, true}, {2, false, false}, {3, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        fx.engine.refCount = c.refCount;
        fx.engine.configStatus = c.configStatus;
        popup->Watcher().DiscardKnownList();
        // Dropping the known list first lets the test see whether this call rebuilt it.
        popup->BeforeNavigate2("http://nav.example", true, 1, 2, "http://last.example");
        EXPECT_EQ(popup->Watcher().KnownList() != nullptr, c.refreshes) << c.refCount << c.configStatus;
    }
    EXPECT_EQ(popup->Watcher().CurrentURL(), "http://nav.example");
    EXPECT_EQ(popup->LastNavigation(), "http://last.example");
}

// A window about to open is blocked exactly when the watcher would close it: started, and its own URL on no
// excluded site (start page first, any letter case, empty entries excluding nothing).
TEST_F(PopupTest, BlockNewWindowBlocksOnlyAStartedKillerAndSparesExcludedSites) {
    struct Case {
        const char* name;
        std::function<void(Popup&)> state;
        std::string url;
        bool blocked;
    } cases[] = {
        {"started, ad site", [](Popup& p) { p.StartKiller(); }, "http://ad.example/win.htm", true},
        {"started, excluded site", [](Popup& p) { p.StartKiller(); }, "HTTP://Good.Example/page", false},
        {"started, start page", [](Popup& p) { p.StartKiller(); }, "http://home.example/news", false},
        {"started, one more label", [](Popup& p) { p.StartKiller(); }, "http://www.good.example/", true},
        {"paused",
         [](Popup& p) {
             p.StartKiller();
             p.PauseKiller();
         },
         "http://ad.example/", false},
        {"stopped after a start",
         [](Popup& p) {
             p.StartKiller();
             p.StopKiller();
         },
         "http://ad.example/", false},
        {"never started", [](Popup&) {}, "http://ad.example/", false},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        // The start page is spared like an excluded site.
        f.store.SetText(schema::kStoreRoot, std::string(schema::kBrowserMainKey), "Start Page",
                        "http://home.example");
        // An empty exclusion entry must not exclude every address.
        f.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", "");
        f.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "1", "http://good.example");
        std::shared_ptr<Popup> p = Popup::Create(f.engine);
        EventRecorder recorder{p};
        p->SetEventSink(&recorder);
        c.state(*p);
        recorder.log.clear();
        // A blocked window has no handle yet, so Killed reports 0 along with the URL.
        EXPECT_EQ(p->BlockNewWindow(c.url), c.blocked) << c.name;
        EXPECT_EQ(recorder.log,
                  c.blocked ? std::vector<std::string>{"Killed 0 " + c.url} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(f.Log(), c.blocked ? c.url + "\r\n" : "") << c.name;
        EXPECT_TRUE(f.desktop.Posted().empty()) << c.name;  // no window exists to be closed
    }
}

// The pause key or a client's call that waits in the queue when the browser asks decides the answer.
TEST_F(PopupTest, BlockNewWindowFollowsAChangeWaitingInTheQueue) {
    Create();
    popup->StartKiller();
    // The posted pause runs before BlockNewWindow answers, so the paused killer lets the window
    // through.
    fx.pump.Post([&] { popup->PauseKiller(); });
    EXPECT_FALSE(popup->BlockNewWindow("http://ad.example/"));
    popup->StartKiller();
    EXPECT_TRUE(popup->BlockNewWindow("http://ad.example/"));
    // An Apply that added the site is in force once the killer has been reset.
    fx.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", "http://ad.example");
    // Only after Reset does the newly written exclusion spare ad.example.
    popup->Reset();
    EXPECT_FALSE(popup->BlockNewWindow("http://ad.example/"));
    // Only the single blocked call reached the log.
    EXPECT_EQ(fx.Log(), "http://ad.example/\r\n");
}

// The address a low-integrity toolbar hands over lands in "Last_URL" and judges a popup that opened before
// it, untitled at the time; recording must not make that popup a known frame, as BeforeNavigate2 does for
// a single browser, or it would be spared whatever its address.
TEST_F(PopupTest, ARecordedAddressJudgesAPopupThatWasUntitledWhenItCame) {
    struct Case {
        const char* url;
        bool killed;
    } cases[] = {{"http://friendly.example/welcome", false}, {"http://ad.example/pop", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EngineFixture f;
        std::shared_ptr<Popup> p;
        f.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", "http://friendly.example");
        // A stale Last_URL that RecordLastURL must replace.
        f.SetLastUrl("http://stale.example");
        f.desktop.Open("IEFrame", "Main");
        f.engine.hiddenWindowHandle = 0x7770;
        // refCount 1 is the single-browser case in which BeforeNavigate2 would refresh the known
        // frames; RecordLastURL must not do the same.
        f.engine.refCount = 1;
        p = Popup::Create(f.engine);
        p->StartKiller();
        WindowHandle pop = f.desktop.Open("IEFrame", "");
        // A frame without a caption is skipped on this tick and stays unknown, so the next tick
        // judges it.
        f.timers.live.at(0)->Fire();  // untitled: left for the next tick

        EXPECT_TRUE(p->RecordLastURL(c.url));
        EXPECT_EQ(f.store.Text(schema::kStoreRoot, std::string(schema::kTopKey), "Last_URL"), c.url);
        // Once titled, the popup is judged by the address recorded in between: friendly.example is
        // spared and ad.example closed.
        f.desktop.SetCaption(pop, "Offer");
        f.timers.live.at(0)->Fire();
        const std::vector<WindowHandle> closed = f.desktop.Posted();
        EXPECT_EQ(closed == std::vector<WindowHandle>{pop}, c.killed);
        EXPECT_EQ(closed.empty(), !c.killed);
    }
}

// The members a low-integrity client reaches refuse text that is no address: an automation error from those
// that keep, log or judge it, with nothing written, logged or reported; BeforeNavigate2 answers and keeps
// the addresses it had.
TEST_F(PopupTest, MembersRefuseTextThatIsNoAddressAndKeepNothingOfIt) {
    using namespace std::string_literals;
    Create();
    fx.SetLastUrl("http://kept.example/");
    EventRecorder recorder{popup};
    popup->SetEventSink(&recorder);
    popup->StartKiller();
    popup->SetParentURL("http://parent.example/");
    popup->BeforeNavigate2("http://nav.example/", false, 1, 2, "http://last.example/");
    recorder.log.clear();
    // One text per fault: empty, one character over kMaxUrlLength, an embedded NUL, no scheme, and
    // a trailing CRLF.
    const std::string hostile[] = {"", std::string(kMaxUrlLength + 1, 'a').replace(0, 7, "http://"),
                                   "http://a.example/\0http://b.example/"s, "www.ad.example",
                                   "http://x/\r\n"};
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text.substr(0, 30));
        for (const auto& call : std::vector<std::function<void()>>{[&] { popup->RecordLastURL(text); },
                                                                   [&] { popup->BlockNewWindow(text); },
                                                                   [&] { popup->SetParentURL(text); }}) {
            try {
                call();
                ADD_FAILURE() << "accepted";
            } catch (const AutomationError& error) {
                EXPECT_EQ(error.Number(), kInvalidProcedureCall);
                // The description is the fault text for what CheckClientUrl found in this same
                // text.
                EXPECT_EQ(error.Description(), UrlFaultText(CheckClientUrl(text)));
            }
        }
        // BeforeNavigate2 throws nothing for bad text but keeps its earlier addresses, as the
        // checks after the loop show.
        popup->BeforeNavigate2(text, false, 1, 2, text);
    }
    EXPECT_EQ(fx.store.Text(schema::kStoreRoot, std::string(schema::kTopKey), "Last_URL"),
              "http://kept.example/");
    EXPECT_EQ(fx.Log(), "");
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_EQ(popup->ParentURL(), "http://parent.example/");
    EXPECT_EQ(popup->Watcher().CurrentURL(), "http://nav.example/");
    EXPECT_EQ(popup->LastNavigation(), "http://last.example/");
}

// Addresses and exclusions of every script: the browser's question before a window opens, the watcher
// judging by "Last_URL" as the toolbar records it and by the address recorded for a low-integrity browser
// all give one answer. A closed window is reported with its address as it is and logged in ASCII.
TEST_F(PopupTest, EveryJudgementSparesTheSameSitesInEveryScript) {
    const struct Case {
        const char* excluded;
        const char* url;
        bool spared;
        const char* logged;
    } cases[] = {
        {"http://例え.テスト/", "http://例え.テスト/page", true, ""},
        {"http://例え.テスト/", "http://広告.テスト/ad", false,
         "http://%E5%BA%83%E5%91%8A.%E3%83%86%E3%82%B9%E3%83%88/ad"},
        {"http://Журнал.рф", "http://ЖУРНАЛ.РФ/x", true, ""},
        {"http://журнал.рф", "http://жарнал.рф/x", false,
         "http://%D0%B6%D0%B0%D1%80%D0%BD%D0%B0%D0%BB.%D1%80%D1%84/x"},
        {"http://Ärger.example", "http://äRGER.example/", true, ""},
        {"http://ärger.example", "http://arger.example/", false, "http://arger.example/"},
        {"http://αθήνα.gr", "http://ΑΘΉΝΑ.GR/", true, ""},
        {"http://x.example/𐐀", "http://X.EXAMPLE/𐐨/y", true, ""},
        {"http://x.example/𐐀", "http://x.example/𐐩", false, "http://x.example/%F0%90%90%A9"},
    };
    // Three ways to reach a verdict: asking before the window opens, a watcher tick reading
    // Last_URL as written by the toolbar, and a tick after RecordLastURL.
    enum class Path { BlockAtOpen, WatcherByLastUrl, WatcherByRecordedUrl };
    for (const Case& c : cases) {
        for (Path path : {Path::BlockAtOpen, Path::WatcherByLastUrl, Path::WatcherByRecordedUrl}) {
            SCOPED_TRACE(std::string(c.url) + " by path " + std::to_string(static_cast<int>(path)));
            EngineFixture f;
            f.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", c.excluded);
            f.desktop.Open("IEFrame", "Main");
            f.engine.hiddenWindowHandle = 0x7770;
            f.engine.refCount = 1;
            std::shared_ptr<Popup> p = Popup::Create(f.engine);
            EventRecorder recorder{p};
            p->SetEventSink(&recorder);
            p->StartKiller();
            recorder.log.clear();
            // Stays 0 on the BlockAtOpen path, where no window exists, so Killed reports handle 0.
            WindowHandle pop = 0;
            if (path == Path::BlockAtOpen) {
                // Letter case is folded within each script (Ä with ä, Ж with ж), but a different
                // letter such as a for ä is not spared.
                EXPECT_EQ(p->BlockNewWindow(c.url), !c.spared);
            } else {
                pop = f.desktop.Open("IEFrame", "Offer");
                if (path == Path::WatcherByLastUrl) f.SetLastUrl(c.url);
                if (path == Path::WatcherByRecordedUrl) {
                    EXPECT_TRUE(p->RecordLastURL(c.url));
                }
                EXPECT_EQ(f.store.Text(schema::kStoreRoot, std::string(schema::kTopKey), "Last_URL"), c.url);
                f.timers.live.at(0)->Fire();
                EXPECT_EQ(f.desktop.Posted().empty(), c.spared);
            }
            EXPECT_EQ(recorder.log,
                      c.spared ? std::vector<std::string>{}
                               : std::vector<std::string>{"Killed " + std::to_string(pop) + " " + c.url});
            // The log holds the address as percent-encoded ASCII, while Killed reports it
            // unchanged.
            EXPECT_EQ(f.Log(), c.spared ? std::string() : std::string(c.logged) + "\r\n");
        }
    }
}

TEST_F(PopupTest, RecordingAnAddressTheEngineCannotWriteIsReported) {
    Create();
    // With the store refusing writes, RecordLastURL returns false instead of throwing.
    fx.store.denyWrites = true;
    EXPECT_FALSE(popup->RecordLastURL("http://a.example"));
}

TEST_F(PopupTest, IsRunningNeedsAClientAndAStartedOrPausedKiller) {
    Create();
    // A stopped killer is not running even when a client count is given.
    EXPECT_FALSE(popup->IsRunning(1));
    popup->StartKiller();
    EXPECT_TRUE(popup->IsRunning(1));
    // With a count of 0 the killer is not running, even though it is Started.
    EXPECT_FALSE(popup->IsRunning(0));
    popup->PauseKiller();
    // A paused killer still counts as running.
    EXPECT_TRUE(popup->IsRunning(2));
    EXPECT_TRUE(popup->TestPopupKiller());
}

TEST_F(PopupTest, ReleasingTheKillerStopsAndReleasesItsTimers) {
    Create();
    popup->StartKiller();
    popup->PauseKiller();
    EXPECT_EQ(fx.timers.live.size(), 2u);
    // Dropping the last reference destroys the killer, which stops, releases both timers and shows
    // no error box.
    popup.reset();
    EXPECT_TRUE(fx.timers.live.empty());
    EXPECT_TRUE(fx.box.shown.empty());
}

}  // namespace
}  // namespace velmora::engine
