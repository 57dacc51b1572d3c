#include <gtest/gtest.h>

#include "engine/ConfigControl.h"
#include "engine/PopupController.h"
#include "fakes/EngineFakes.h"

namespace velmora::engine {
namespace {

using fakes::EngineFixture;
using S = CurrentStatusEnum;

constexpr int32_t kToolbarWindow = 0x1234;

std::optional<std::string> StopPopOf(const EngineFixture& fx) {
    return fx.store.Text(RootKey::CurrentUser, "Software\\Velmora\\Settings", "chkStopPop");
}

class PopupControllerTest : public ::testing::Test {
  protected:
    std::shared_ptr<Popup> Connect(int32_t type) {
        PopupController controller(fx.engine);  // clients make a new controller for each call
        return controller.PopupInstance(kToolbarWindow, 0, type);
    }
    void Disconnect(int32_t type) {
        PopupController controller(fx.engine);
        controller.Release(kToolbarWindow, 0, type);
    }
    std::optional<std::string> StopPop() const { return StopPopOf(fx); }

    EngineFixture fx;
    PopupController controller{fx.engine};
};

TEST_F(PopupControllerTest, AZeroWindowHandleIsRejectedWith457AndLeavesNoState) {
    int32_t type = 1;
    try {
        controller.PopupInstance(0, 0, type);
        FAIL() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_EQ(error.Number(), 457);
        EXPECT_EQ(error.Source(), "PopupController");
        EXPECT_EQ(error.Description(), "This key is already associated with an element of this collection");
    }
    EXPECT_EQ(controller.RefCount(), 0);
    EXPECT_EQ(fx.engine.sharedKiller, nullptr);
    EXPECT_EQ(fx.hiddenWindows.created, 0);
}

TEST_F(PopupControllerTest, FirstToolbarInRunOnlyStartsTheHiddenManagerAndTheKiller) {
    fx.SetSetting("chkStopPop", "True");
    fx.desktop.Open("IEFrame", "Main");
    int32_t type = 1;
    auto killer = controller.PopupInstance(kToolbarWindow, 99, type);
    EXPECT_EQ(type, 1);
    ASSERT_TRUE(killer);
    EXPECT_EQ(killer, fx.engine.sharedKiller);
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
    EXPECT_EQ(fx.configManager.calls, std::vector<std::string>{"ConfigInstance 2"});
    EXPECT_EQ(fx.configManager.liveObjects, 0);  // the reference was dropped after the call
    EXPECT_EQ(controller.RefCount(), 1);
    EXPECT_FALSE(controller.ConfigStatus());
    EXPECT_EQ(fx.engine.startMode, "RunOnly");
    EXPECT_EQ(fx.engine.pauseKeyText, "Shift");
    EXPECT_EQ(fx.hook.hooks, (std::vector<std::pair<WindowHandle, uint32_t>>{{0x7770, 0x102}}));
    EXPECT_GE(fx.pump.calls, 1);
    // The second toolbar (and the same one again) shares the killer and only counts.
    EXPECT_EQ(Connect(1), killer);
    EXPECT_EQ(controller.RefCount(), 2);
    EXPECT_EQ(fx.configManager.calls.size(), 1u);
}

TEST_F(PopupControllerTest, TheKillerStartsOnlyWhenChkStopPopReadsTrue) {
    struct Case {
        std::optional<std::string> stored;
        bool starts;
    } cases[] = {{std::nullopt, false}, {"True", true}, {"true", true}, {"False", false},
                 {"0", false},          {"-1", true},   {"2", true}};
    for (const Case& c : cases) {
        EngineFixture f;
        if (c.stored) f.SetSetting("chkStopPop", *c.stored);
        PopupController pc(f.engine);
        int32_t type = 1;
        auto killer = pc.PopupInstance(kToolbarWindow, 0, type);
        EXPECT_EQ(killer->CurrentStatus() == S::Started, c.starts) << c.stored.value_or("<missing>");
    }
}

TEST_F(PopupControllerTest, AChkStopPopThatIsNoBooleanReachesTheClient) {
    fx.SetSetting("chkStopPop", "yes");
    int32_t type = 1;
    try {
        controller.PopupInstance(kToolbarWindow, 0, type);
        FAIL() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_EQ(error.Number(), 13);
    }
}

TEST_F(PopupControllerTest, OnlyRunOnlyStartsTheManager) {
    for (const char* mode : {"Startup", "Manual", "runonly", "anything"}) {
        EngineFixture f;
        f.SetSetting("Startup", mode);
        PopupController pc(f.engine);
        int32_t type = 1;
        pc.PopupInstance(kToolbarWindow, 0, type);
        EXPECT_TRUE(f.configManager.calls.empty()) << mode;
        EXPECT_EQ(f.engine.startMode, mode);
    }
}

TEST_F(PopupControllerTest, AManagerThatIsNotRegisteredIsIgnored) {
    fx.configManager.notRegistered = true;
    fx.SetSetting("chkStopPop", "True");
    auto killer = Connect(1);
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
    ConfigControl control(fx.configManager);
    int32_t show = 2;
    control.StartConfigManager(show);
    control.CloseConfigManager();
    EXPECT_EQ(show, 2);
    EXPECT_TRUE(fx.box.shown.empty());
}

TEST_F(PopupControllerTest, ManagerFirstThenAToolbarStartsTheKillerAndTheManagerIsNeverClosed) {
    fx.SetSetting("chkStopPop", "True");
    auto killer = Connect(2);
    EXPECT_EQ(killer->CurrentStatus(), S::Stopped);
    EXPECT_TRUE(controller.ConfigStatus());
    EXPECT_EQ(controller.RefCount(), 1);
    EXPECT_EQ(fx.engine.startMode, "");  // not read for a manager
    WindowHandle frame = fx.desktop.Open("IEFrame", "Main");
    Connect(1);
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
    EXPECT_EQ(controller.RefCount(), 2);
    // The browser closes: only the manager is left.
    fx.desktop.Close(frame);
    fx.desktop.Open("IEFrame", "Still closing");  // the releasing toolbar's frame is still open
    Disconnect(1);
    EXPECT_EQ(controller.RefCount(), 1);
    EXPECT_EQ(killer->CurrentStatus(), S::Stopped);
    EXPECT_EQ(StopPop(), "True");
    EXPECT_TRUE(fx.configManager.calls.empty());
    EXPECT_EQ(fx.process.ended, 0);
    Disconnect(2);
    EXPECT_EQ(fx.process.ended, 1);
}

TEST_F(PopupControllerTest, ABrowserReleaseRecountsFromTheOpenFrames) {
    for (int i = 0; i < 3; ++i) fx.desktop.Open("IEFrame", "F");
    for (int i = 0; i < 5; ++i) Connect(1);
    EXPECT_EQ(controller.RefCount(), 5);
    Disconnect(1);
    EXPECT_EQ(controller.RefCount(), 2);
}

// A browser with tabs: one frame, one toolbar per tab, each an engine client under its own window.
struct TabbedBrowser {
    explicit TabbedBrowser(EngineFixture& fx) : fx(fx) {}
    WindowHandle OpenFrame() { return fx.desktop.Open("IEFrame", "Home - Internet Explorer"); }
    WindowHandle OpenTab() {
        const WindowHandle toolbar = fx.desktop.Open("OsprybarWindow");
        int32_t type = kBrowserClient;
        PopupController(fx.engine).PopupInstance(toolbar, 0, type);
        PopupController(fx.engine).PopupInstance(toolbar, 0, type);  // each command asks again
        return toolbar;
    }
    void CloseTab(WindowHandle toolbar) {
        int32_t type = kBrowserClient;
        PopupController(fx.engine).Release(toolbar, 0, type);
        fx.desktop.Close(toolbar);
    }
    EngineFixture& fx;
};

// Tabs closing in any order, one frame or two: blocking goes on, and the configuration manager stays,
// until the last toolbar of the last frame lets go; that one release does what the last one always did.
TEST_F(PopupControllerTest, TabsClosingInAnyOrderKeepTheKillerUntilTheLastToolbarLetsGo) {
    struct Case {
        const char* name;
        std::vector<int> tabsPerFrame;
        std::vector<int> closingOrder;  // tab indexes across the frames, in opening order
    } cases[] = {
        {"one frame, first tab first", {3}, {0, 1, 2}},
        {"one frame, last tab first", {3}, {2, 1, 0}},
        {"one frame, middle tab first", {3}, {1, 2, 0}},
        {"two frames, interleaved", {2, 2}, {0, 2, 1, 3}},
        {"two frames, the second first", {2, 2}, {3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture fx;
        fx.SetSetting("chkStopPop", "True");
        TabbedBrowser browser(fx);
        std::vector<WindowHandle> frames;
        std::vector<size_t> frameOfTab;
        std::vector<WindowHandle> tabs;
        for (int count : c.tabsPerFrame) {
            frames.push_back(browser.OpenFrame());
            for (int t = 0; t < count; ++t) {
                tabs.push_back(browser.OpenTab());
                frameOfTab.push_back(frames.size() - 1);
            }
        }
        std::vector<int> tabsLeft = c.tabsPerFrame;
        int32_t manager = kConfigManagerClient;
        PopupController(fx.engine).PopupInstance(0x9999, 0, manager);  // the manager the engine started
        fx.configManager.onReleaseConfig = [&] {
            int32_t type = kConfigManagerClient;
            PopupController(fx.engine).Release(0x9999, 0, type);
        };
        std::shared_ptr<Popup> killer = fx.engine.sharedKiller;
        for (size_t i = 0; i < c.closingOrder.size(); ++i) {
            const size_t tab = static_cast<size_t>(c.closingOrder[i]);
            browser.CloseTab(tabs[tab]);
            // The browser closes a frame after its last tab's toolbar has let go.
            if (--tabsLeft[frameOfTab[tab]] == 0) fx.desktop.Close(frames[frameOfTab[tab]]);
            const int32_t left = static_cast<int32_t>(c.closingOrder.size() - i - 1);
            if (left == 0) break;
            SCOPED_TRACE("tabs left: " + std::to_string(left));
            EXPECT_EQ(killer->CurrentStatus(), S::Started);
            EXPECT_EQ(fx.engine.refCount, left + 1);
            EXPECT_EQ(fx.configManager.calls, std::vector<std::string>{"ConfigInstance 2"});
            EXPECT_EQ(fx.process.ended, 0);
        }
        EXPECT_EQ(StopPopOf(fx), "True");
        EXPECT_EQ(killer->CurrentStatus(), S::Stopped);
        EXPECT_EQ(fx.configManager.calls, (std::vector<std::string>{"ConfigInstance 2", "ReleaseConfig"}));
        EXPECT_EQ(fx.process.ended, 1);
    }
}

// A tab (or its browser) that died without letting go is not waited for: its toolbar's window is gone.
// The frames still count, so a browser whose toolbars never registered keeps the engine as it always did.
TEST_F(PopupControllerTest, AToolbarThatDiedIsNotWaitedForAndOpenFramesStillCount) {
    fx.SetSetting("chkStopPop", "True");
    TabbedBrowser browser(fx);
    browser.OpenFrame();
    const WindowHandle first = browser.OpenTab();
    const WindowHandle crashed = browser.OpenTab();
    const WindowHandle last = browser.OpenTab();
    fx.desktop.Close(crashed);  // its tab process ended: no release
    browser.CloseTab(first);
    EXPECT_EQ(controller.RefCount(), 1);
    EXPECT_EQ(fx.process.ended, 0);
    browser.CloseTab(last);
    EXPECT_EQ(fx.process.ended, 1);

    EngineFixture other;
    const WindowHandle frameA = other.desktop.Open("IEFrame", "A");
    other.desktop.Open("IEFrame", "B");
    int32_t type = kBrowserClient;
    PopupController(other.engine).PopupInstance(frameA, 0, type);
    PopupController(other.engine).Release(0x4321, 0, type);  // a toolbar that never obtained the engine
    EXPECT_EQ(PopupController(other.engine).RefCount(), 1);  // frame A's toolbar, or frame B: one left
    EXPECT_EQ(other.process.ended, 0);
}

TEST_F(PopupControllerTest, LastToolbarInRunOnlySavesStopsAndClosesTheManagerWhoseReleaseEndsTheEngine) {
    fx.SetSetting("chkStopPop", "True");
    WindowHandle frame = fx.desktop.Open("IEFrame", "Main");
    auto killer = Connect(1);
    Connect(2);  // the manager the engine started connects back
    killer->PauseKiller();
    // Inside ReleaseConfig the manager unloads its window and releases its client.
    fx.configManager.onReleaseConfig = [&] { Disconnect(2); };
    Disconnect(1);                 // the frame is still open while its toolbar releases
    EXPECT_EQ(StopPop(), "True");  // paused counts as on
    EXPECT_EQ(fx.configManager.calls, (std::vector<std::string>{"ConfigInstance 2", "ReleaseConfig"}));
    EXPECT_EQ(controller.RefCount(), 0);
    EXPECT_EQ(fx.process.ended, 1);
    EXPECT_EQ(fx.engine.sharedKiller, nullptr);
    EXPECT_EQ(fx.hook.unhooks, 1);
    EXPECT_EQ(fx.hiddenWindows.destroyed, 1);
    EXPECT_EQ(fx.engine.hiddenWindowHandle, 0);
    EXPECT_EQ(killer->CurrentStatus(), S::Stopped);
    (void)frame;
}

// Two browser windows closing at once: each toolbar releases while the other frame is still open, so
// neither release is the last. Once both frames are gone, the recount does what the last release does.
TEST_F(PopupControllerTest, BrowsersClosingTogetherStillTakeTheManagerAndTheEngineWithThem) {
    fx.SetSetting("chkStopPop", "True");
    const WindowHandle first = fx.desktop.Open("IEFrame", "First");
    const WindowHandle second = fx.desktop.Open("IEFrame", "Second");
    auto killer = Connect(1);
    Connect(1);
    Connect(2);
    fx.configManager.onReleaseConfig = [&] { Disconnect(2); };
    Disconnect(1);
    Disconnect(1);
    EXPECT_EQ(controller.RefCount(), 2);
    EXPECT_EQ(fx.process.ended, 0);
    fx.desktop.Close(first);
    fx.desktop.Close(second);
    ASSERT_FALSE(fx.timers.live.empty());
    fakes::ManualTimer* recount = fx.timers.live.back();
    EXPECT_TRUE(recount->Running());
    EXPECT_EQ(recount->Owner(), fx.engine.hiddenWindowHandle);
    recount->Fire();
    EXPECT_EQ(StopPop(), "True");
    EXPECT_EQ(fx.configManager.calls, (std::vector<std::string>{"ConfigInstance 2", "ReleaseConfig"}));
    EXPECT_EQ(fx.process.ended, 1);
    EXPECT_EQ(killer->CurrentStatus(), S::Stopped);
}

TEST_F(PopupControllerTest, ARecountWhileABrowserIsStillOpenChangesNothing) {
    fx.SetSetting("chkStopPop", "True");
    const WindowHandle closing = fx.desktop.Open("IEFrame", "Closing");
    fx.desktop.Open("IEFrame", "Staying");
    auto killer = Connect(1);
    Connect(1);
    Connect(2);
    Disconnect(1);
    fx.desktop.Close(closing);
    fx.timers.live.back()->Fire();
    EXPECT_EQ(controller.RefCount(), 2);
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
    EXPECT_EQ(fx.configManager.calls, std::vector<std::string>{"ConfigInstance 2"});
    EXPECT_EQ(fx.process.ended, 0);
}

// In "Manual" mode the engine stays with the manager after the last browser; a recount pending from an
// earlier release must not stop the killer a second time and save it as off.
TEST_F(PopupControllerTest, TheLastReleaseCancelsAPendingRecount) {
    fx.SetSetting("chkStopPop", "True");
    fx.SetSetting("Startup", "Manual");
    const WindowHandle first = fx.desktop.Open("IEFrame", "First");
    const WindowHandle second = fx.desktop.Open("IEFrame", "Second");
    auto killer = Connect(1);
    Connect(2);
    Disconnect(1);  // both frames open: a recount is pending
    fx.desktop.Close(first);
    Disconnect(1);  // the last one: the killer stops and is saved as on
    fx.desktop.Close(second);
    EXPECT_EQ(StopPop(), "True");
    EXPECT_EQ(killer->CurrentStatus(), S::Stopped);
    for (fakes::ManualTimer* timer : fx.timers.live) timer->Fire();
    EXPECT_EQ(StopPop(), "True");
    EXPECT_EQ(controller.RefCount(), 1);
    EXPECT_EQ(fx.process.ended, 0);
}

TEST_F(PopupControllerTest, LastToolbarWithoutAManagerSavesAStoppedKillerAndEndsTheEngine) {
    WindowHandle frame = fx.desktop.Open("IEFrame", "Main");
    auto killer = Connect(1);
    EXPECT_EQ(killer->CurrentStatus(), S::Stopped);
    Disconnect(1);
    EXPECT_EQ(StopPop(), "False");
    EXPECT_EQ(fx.process.ended, 1);
    (void)frame;
}

TEST_F(PopupControllerTest, MoreReleasesThanInstancesNeverCrashAndANegativeCountKeepsRunning) {
    WindowHandle frame = fx.desktop.Open("IEFrame", "Main");
    Disconnect(1);  // the count reaches 0 with no killer yet: nothing to save or end
    EXPECT_EQ(controller.RefCount(), 0);
    Disconnect(7);
    EXPECT_EQ(controller.RefCount(), -1);
    EXPECT_EQ(fx.process.ended, 0);
    EXPECT_FALSE(StopPop().has_value());
    Disconnect(2);
    EXPECT_EQ(controller.RefCount(), -2);
    EXPECT_EQ(fx.process.ended, 0);
    // The count follows the calls: the next instance brings it back towards zero, not to one.
    Connect(1);
    EXPECT_EQ(controller.RefCount(), -1);
    EXPECT_NE(fx.engine.sharedKiller, nullptr);
    (void)frame;
}

// With no frame open and no toolbar window alive (a client passing a handle that is no window), a browser's
// release counts the frames less one as it always did: below zero, and the engine stays.
TEST_F(PopupControllerTest, WithoutFramesOrLiveToolbarsABrowsersReleaseCountsBelowZeroAndKeepsRunning) {
    auto killer = Connect(1);
    Disconnect(1);
    EXPECT_EQ(controller.RefCount(), -1);
    EXPECT_EQ(fx.process.ended, 0);
    EXPECT_NE(fx.engine.sharedKiller, nullptr);
}

TEST_F(PopupControllerTest, AToolbarConnectingInsideTheFinalReleaseIsHarmless) {
    fx.desktop.Open("IEFrame", "Main");
    Connect(1);
    std::shared_ptr<Popup> lateKiller;
    fx.pump.Post([&] { lateKiller = Connect(1); });
    Disconnect(1);
    EXPECT_EQ(fx.process.ended, 1);
}

TEST_F(PopupControllerTest, SetPauseKeyReadsTheSettingOrShift) {
    controller.SetPauseKey();
    EXPECT_EQ(fx.engine.pauseKeyText, "Shift");
    fx.SetSetting("pause key", "F9");
    controller.SetPauseKey();
    EXPECT_EQ(fx.engine.pauseKeyText, "F9");
}

}  // namespace
}  // namespace velmora::engine
