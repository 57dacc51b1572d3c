/*
 * Tests how the toolbar shows the popup engine's state: each engine operation makes a
 * PopupInstance controller, asks or changes the status, and the display then sets the pause
 * button, its tooltip, m_killerRunning and, with a browser attached, a status text. Every test
 * builds a ToolbarFixture whose fakes record engine calls, message boxes, view changes and status
 * texts, so the assertions read back what the toolbar did. Cases cover the deferred start-up
 * check, the pause timer taken from the "txtPause" setting, statuses outside 1 to 3, an
 * unregistered engine that reports only once, and the identity shared by PopupInstance and
 * Release.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "fakes/ToolbarFakes.h"

namespace velmora::toolbar {
namespace {

using Names = std::vector<std::string>;

class EngineDisplayTest : public ::testing::Test {
  protected:
    fakes::ToolbarFixture fx;
    // Binds into fx.toolbar, so it must be declared after fx: members are initialised in
    // declaration order, and swapping the two would bind to an object not yet built.
    EngineDisplay& engine = fx.toolbar.Engine();
};

TEST_F(EngineDisplayTest, StartUpShowsTheEnginesStateWithOneControllerPerOperation) {
    fx.engine.status = 1;
    fx.toolbar.StartUp();
    EXPECT_TRUE(fx.view.pauseEnabled);
    EXPECT_EQ(fx.view.pauseTooltip, "Pause Popup Killer");
    EXPECT_TRUE(fx.state.m_killerRunning);
    // Two calls, PopupInstance then the status query; the first must carry the fixture's window
    // handle, memory location and type 1, which Release later repeats.
    ASSERT_EQ(fx.engine.calls.size(), 2u);
    EXPECT_EQ(fx.engine.calls[0].name, "PopupInstance");
    EXPECT_EQ(fx.engine.calls[0].hwnd, fakes::ToolbarFixture::kHwnd);
    EXPECT_EQ(fx.engine.calls[0].memLoc, fakes::ToolbarFixture::kMemLoc);
    EXPECT_EQ(fx.engine.calls[0].type, 1);
    EXPECT_EQ(fx.engine.liveControllers, 0);  // nothing kept between operations
    EXPECT_EQ(fx.engine.livePopups, 0);
    EXPECT_TRUE(fx.box.shown.empty());
}

// The toolbar window finishes its start-up once the browser is idle after showing it: the browser is
// attached by then, yet the check's status text must reach it no more than at start-up, and the engine
// must still see the check's calls before any other.
TEST_F(EngineDisplayTest, ADeferredStartUpCheckRunsOnceQuietlyAndBeforeAnyOtherEngineCall) {
    fx.engine.status = 1;
    fx.toolbar.BeginStartUp();
    fx.AttachBrowser();
    // Between BeginStartUp and FinishStartUp no engine call is made, even with a browser attached.
    EXPECT_TRUE(fx.engine.calls.empty());
    EXPECT_TRUE(fx.toolbar.Loaded());  // navigations are recorded meanwhile
    fx.toolbar.FinishStartUp();
    // The second FinishStartUp must do nothing, so the call list still holds a single
    // PopupInstance and CurrentStatus pair.
    fx.toolbar.FinishStartUp();
    EXPECT_FALSE(fx.toolbar.StartUpPending());
    EXPECT_EQ(fx.engine.Names(), (Names{"PopupInstance", "CurrentStatus"}));
    EXPECT_TRUE(fx.state.m_killerRunning);
    // The deferred check ran with a browser attached yet wrote no status text.
    EXPECT_TRUE(fx.browser->statusTexts.empty());
    fx.toolbar.MouseDown();  // a refresh afterwards speaks as always
    EXPECT_EQ(fx.browser->statusTexts, Names{"Velmora Popup Killer started"});

    // Each entry is a different first action taken while the check is still pending. For every
    // one, the check's two calls must come first in the engine's call list, and the check must
    // then be marked done.
    const std::vector<std::pair<std::string, std::function<void(Toolbar&)>>> firsts{
        {"shut-down", [](Toolbar& t) { t.ShutDown(); }},
        {"button", [](Toolbar& t) { t.ButtonClick("pause"); }},
        {"drop-down", [](Toolbar& t) { t.ButtonDropDown("config"); }},
        {"menu", [](Toolbar& t) { t.ButtonMenuClick("popup", "config", 2); }},
        {"mouse", [](Toolbar& t) { t.MouseDown(); }},
        {"new window", [](Toolbar& t) {
             bool cancel = false;
             t.NewWindow3("http://ads.example/", 0, cancel);
         }},
        {"address the store refused", [](Toolbar& t) { t.BeforeNavigate2("http://news.example/", true); }},
    };
    for (const auto& [name, first] : firsts) {
        fakes::ToolbarFixture f;
        f.engine.status = 2;
        // denyWrites is set only after BeginStartUp, so the store refuses writes just for the
        // action being tested.
        f.toolbar.BeginStartUp();
        f.store.denyWrites = true;
        first(f.toolbar);
        const Names calls = f.engine.Names();
        // The check's pair plus at least one call of the action itself.
        ASSERT_GE(calls.size(), 3u) << name;
        EXPECT_EQ(Names(calls.begin(), calls.begin() + 2), (Names{"PopupInstance", "CurrentStatus"})) << name;
        EXPECT_FALSE(f.toolbar.EngineCheckPending()) << name;
    }
}

TEST_F(EngineDisplayTest, StatesShowTheirDisplay) {
    fx.AttachBrowser();
    engine.ShowStarted();
    engine.ShowStopped();
    EXPECT_FALSE(fx.view.pauseEnabled);
    EXPECT_EQ(fx.view.pauseTooltip, "Popup Killer Stopped");
    EXPECT_FALSE(fx.state.m_killerRunning);
    fx.state.m_killerRunning = true;
    engine.ShowPaused();
    EXPECT_FALSE(fx.view.pauseEnabled);
    // ShowPaused leaves the tooltip that ShowStopped set, and it does not clear m_killerRunning.
    EXPECT_EQ(fx.view.pauseTooltip, "Popup Killer Stopped");  // unchanged by a pause
    EXPECT_TRUE(fx.state.m_killerRunning);
    EXPECT_EQ(fx.browser->statusTexts, (Names{"Velmora Popup Killer started", "Velmora Popup Killer stopped",
                                              "Velmora Popup Killer paused"}));
    // Without that setting the pause timer defaults to 5000 ms.
    EXPECT_EQ(fx.view.timerInterval, 5000);  // "txtPause" missing
    // The tick ends the pause: the button comes back and the timer stops.
    engine.PauseTimerTick();
    EXPECT_TRUE(fx.view.pauseEnabled);
    EXPECT_FALSE(fx.view.timerRunning);
}

TEST_F(EngineDisplayTest, AFailingStatusTextChangesNothingElse) {
    fx.AttachBrowser();
    fx.browser->failStatus = true;
    engine.ShowStarted();
    EXPECT_TRUE(fx.state.m_killerRunning);
    EXPECT_TRUE(fx.view.pauseEnabled);
}

TEST_F(EngineDisplayTest, PauseIntervalFromTheStore) {
    struct Case {
        std::string text;
        bool shown;
        bool running;
        int32_t interval;
    };
    // "2500" runs the timer for 2500 ms. "0" still shows the pause but starts no timer. "-5",
    // "abc" and "40000" make ShowPaused throw AutomationError before anything changes: no timer,
    // no status text, and the button stays enabled.
    for (const Case& c :
         {Case{"2500", true, true, 2500}, Case{"0", true, false, 0}, Case{"-5", false, false, 0},
          Case{"abc", false, false, 0}, Case{"40000", false, false, 0}}) {
        fakes::ToolbarFixture f;
        f.SetSetting("txtPause", c.text);
        f.AttachBrowser();
        bool threw = false;
        try {
            f.toolbar.Engine().ShowPaused();
        } catch (const AutomationError&) {
            threw = true;
        }
        EXPECT_EQ(threw, !c.shown) << c.text;
        EXPECT_EQ(f.view.timerRunning, c.running) << c.text;
        EXPECT_EQ(f.view.timerInterval, c.interval) << c.text;
        EXPECT_EQ(f.view.pauseEnabled, !c.shown) << c.text;  // a failed pause leaves the button
        EXPECT_EQ(f.browser->statusTexts.size(), c.shown ? 1u : 0u) << c.text;
    }
}

TEST_F(EngineDisplayTest, StatusOutsideOneToThreeLeavesTheDisplay) {
    // Each of these statuses is outside 1 to 3. Start-up then leaves the loaded display: the
    // button is enabled, the tooltip reads "Pause Popup Killer", and m_killerRunning stays false.
    for (int32_t status : {0, 4, -1, 70000}) {
        fakes::ToolbarFixture f;
        f.engine.status = status;
        f.toolbar.StartUp();
        EXPECT_TRUE(f.view.pauseEnabled) << status;
        EXPECT_EQ(f.view.pauseTooltip, "Pause Popup Killer") << status;
        EXPECT_FALSE(f.state.m_killerRunning) << status;
        // 70000 does not fit the status's 16 bits: that is the start-up check's one error box.
        EXPECT_EQ(f.box.shown.size(), status == 70000 ? 1u : 0u) << status;
    }
}

TEST_F(EngineDisplayTest, EngineNotRegisteredShowsOneBoxAndEveryLaterCallIsQuiet) {
    fx.engine.notRegistered = true;
    fx.toolbar.StartUp();
    ASSERT_EQ(fx.box.shown.size(), 1u);
    EXPECT_EQ(fx.box.shown[0].title, "InitializePopupKiller");
    EXPECT_EQ(fx.box.shown[0].text, "Error: 429 Description: ActiveX component can't create object");
    EXPECT_FALSE(fx.state.m_killerRunning);
    // Once creating the engine has failed, the status reads 0.
    EXPECT_EQ(engine.GetEngineStatus(), 0);
    // Pause, menu, mouse and shut-down all run after the failure; none of them adds a second box.
    fx.toolbar.ButtonClick("pause");
    fx.toolbar.ButtonMenuClick("popup", "config", 2);
    fx.toolbar.MouseDown();
    fx.toolbar.ShutDown();
    EXPECT_EQ(fx.box.shown.size(), 1u);
}

TEST_F(EngineDisplayTest, BadPauseValueInTheStartUpCheckIsReportedInTheBox) {
    fx.engine.status = 3;
    fx.SetSetting("txtPause", "99999");
    fx.toolbar.StartUp();
    ASSERT_EQ(fx.box.shown.size(), 1u);
    // Status 3 makes the start-up check show the paused state. "99999" fails the conversion, and
    // that error is reported in the check's single box as number 6.
    EXPECT_EQ(fx.box.shown[0].text, "Error: 6 Description: Overflow");
    EXPECT_TRUE(fx.view.pauseEnabled);  // the loaded state stays
}

TEST_F(EngineDisplayTest, PauseButtonRefreshesThenShowsPausedThenPauses) {
    fx.AttachBrowser();
    fx.engine.status = 2;  // stopped
    fx.toolbar.ButtonClick("pause");
    // Each operation makes its own controller: the click first refreshes (PopupInstance,
    // CurrentStatus) and then pauses with a fresh PopupInstance before PauseKiller.
    EXPECT_EQ(fx.engine.Names(), (Names{"PopupInstance", "CurrentStatus", "PopupInstance", "PauseKiller"}));
    EXPECT_EQ(fx.browser->statusTexts,
              (Names{"Velmora Popup Killer stopped", "Velmora Popup Killer paused"}));
    EXPECT_FALSE(fx.view.pauseEnabled);
    EXPECT_TRUE(fx.view.timerRunning);
    EXPECT_EQ(fx.view.pauseTooltip, "Popup Killer Stopped");
}

TEST_F(EngineDisplayTest, ReleaseTellsTheControllerWithTheSameIdentity) {
    fx.toolbar.StartUp();
    fx.toolbar.ShutDown();
    ASSERT_EQ(fx.engine.calls.back().name, "Release");
    // Release repeats the hwnd, memLoc and type of the first PopupInstance, so the engine can
    // match the controller it made.
    EXPECT_EQ(fx.engine.calls.back().hwnd, fx.engine.calls.front().hwnd);
    EXPECT_EQ(fx.engine.calls.back().memLoc, fx.engine.calls.front().memLoc);
    EXPECT_EQ(fx.engine.calls.back().type, 1);
    EXPECT_EQ(fx.engine.Names(), (Names{"PopupInstance", "CurrentStatus", "Release"}));
}

TEST_F(EngineDisplayTest, HidePopupsTogglesOnTheShownState) {
    fx.AttachBrowser();
    fx.state.m_killerRunning = true;
    // Item 2 of the "config" menu toggles on m_killerRunning, the state shown, and not on the
    // engine's status: running shown means stop (status becomes 2), then start (status becomes 1).
    fx.toolbar.ButtonMenuClick("popup", "config", 2);
    EXPECT_EQ(fx.engine.status, 2);
    EXPECT_FALSE(fx.state.m_killerRunning);
    EXPECT_FALSE(fx.view.pauseEnabled);
    fx.toolbar.ButtonMenuClick("popup", "config", 2);
    EXPECT_EQ(fx.engine.status, 1);
    EXPECT_TRUE(fx.state.m_killerRunning);
    EXPECT_EQ(fx.browser->statusTexts,
              (Names{"Velmora Popup Killer stopped", "Velmora Popup Killer started"}));
}

TEST(ToolbarIdentityTest, IdentitiesAreUniqueAndNeverZero) {
    // Two calls in a row must differ, and the first must not be zero.
    const int32_t a = NextToolbarIdentity();
    const int32_t b = NextToolbarIdentity();
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace velmora::toolbar
