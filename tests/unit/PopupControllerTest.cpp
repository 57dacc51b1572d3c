#include <gtest/gtest.h>

#include "engine/ConfigControl.h"
#include "engine/PopupController.h"
#include "fakes/EngineFakes.h"

namespace velmora::engine {
namespace {

using fakes::EngineFixture;
using S = CurrentStatusEnum;

constexpr int32_t kToolbarWindow = 0x1234;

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
    std::optional<std::string> StopPop() const {
        return fx.store.Text(RootKey::CurrentUser, "Software\\Velmora\\Settings", "chkStopPop");
    }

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
