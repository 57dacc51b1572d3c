// The settings window as a whole: the Apply rule, OK/Apply/Cancel, closing, the engine link and the tray
// menu.
#include <gtest/gtest.h>

#include "fakes/ConfigFakes.h"

namespace velmora::config {
namespace {

using fakes::ConfigFixture;

// Each test gets a fresh ConfigFixture, and the window only exists once f.Create() runs, so fakes
// such as engine.status or unreachable must be set before that call.
class Window : public ::testing::Test {
  protected:
    ConfigFixture f;
    // The first timer the window created is the one the menu commands use; at(0) throws if none
    // was made.
    fakes::ManualTimer& MenuTimer() { return *f.timers.live.at(0); }
    // Drops the first recorded call, the connect that Create makes, so tests see only what later
    // actions sent.
    std::vector<std::string> EngineCallsAfterConnect() {
        return {f.engine.calls.begin() + 1, f.engine.calls.end()};
    }
};

// With status 1 the menu starts the way a Started event leaves it; 4660 in the connect call is the
// window handle 0x1234 in decimal.
TEST_F(Window, CreationConnectsTheEngineAddsTheIconAndFollowsTheEngineState) {
    f.engine.status = 1;
    f.Create();
    EXPECT_EQ(f.engine.calls, std::vector<std::string>{"PopupInstance 4660 2"});
    EXPECT_TRUE(f.window->EngineConnected());
    ASSERT_FALSE(f.notifyIcon.calls.empty());
    EXPECT_EQ(f.notifyIcon.calls[0].action, NotifyAction::Add);
    EXPECT_EQ(f.notifyIcon.calls[0].record.window, 0x1234);
    EXPECT_FALSE(f.controls.mnuStartKiller.enabled);
    EXPECT_TRUE(f.controls.mnuStopKiller.enabled && f.controls.mnuPauseKiller.enabled);
    EXPECT_FALSE(f.view.visible);
}

// Engine events change the menu at once, without the timer: Started disables Start, and Paused
// enables Start again and disables Pause.
TEST_F(Window, EngineStatesDriveTheMenu) {
    f.Create();  // stopped
    EXPECT_TRUE(f.controls.mnuStartKiller.enabled);
    EXPECT_FALSE(f.controls.mnuStopKiller.enabled || f.controls.mnuPauseKiller.enabled);
    f.engine.events->Started();
    EXPECT_FALSE(f.controls.mnuStartKiller.enabled);
    f.engine.events->Paused();
    EXPECT_TRUE(f.controls.mnuStartKiller.enabled);
    EXPECT_FALSE(f.controls.mnuPauseKiller.enabled);
}

TEST_F(Window, UnreachableEngineStillOpensLoadsAndSaves) {
    f.engine.unreachable = true;
    f.Create();
    EXPECT_FALSE(f.window->EngineConnected());
    EXPECT_EQ(f.controls.lvwBanners.rows.size(), 4u);
    f.controls.txtSpeed.text = "9";
    f.window->cmdApply_Click();
    // The stored value is the window's conversion of the text: "9" is stored as "400".
    EXPECT_EQ(f.Stored("txtSpeed"), "400");
    f.window->mnuStartKiller_Click();
    MenuTimer().Fire();
    EXPECT_TRUE(f.controls.mnuStartKiller.enabled);  // unchanged
    f.window->cmdRefreshLog_Click();
    f.window->Unload();  // no Release for a registration that never happened
    // Not even a connect attempt is recorded, and none of these steps shows a message.
    EXPECT_TRUE(f.engine.calls.empty());
    EXPECT_TRUE(f.messages.shown.empty());
}

// After a successful connect, engine calls that fail are swallowed silently.
TEST_F(Window, EngineGoneAfterConnectingCausesNoFailure) {
    f.Create();
    f.engine.callsFail = true;
    f.window->mnuStopKiller_Click();
    MenuTimer().Fire();
    f.window->cmdApply_Click();
    f.window->cmdRefreshLog_Click();
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST_F(Window, ApplyRule) {
    f.Create();
    EXPECT_FALSE(f.controls.cmdApply.enabled);
    f.controls.chkPlaySound.value = 0;
    f.window->chkPlaySound_Click();
    EXPECT_TRUE(f.controls.cmdApply.enabled);
    f.window->cmdOK_Click();
    EXPECT_FALSE(f.controls.cmdApply.enabled);
    for (auto handler : {&SettingsWindow::cboPauseKey_Change, &SettingsWindow::udbSpeed_Change,
                         &SettingsWindow::udbPause_Change, &SettingsWindow::lvwBanners_ItemCheck,
                         &SettingsWindow::lvwSearchURLs_ItemCheck, &SettingsWindow::optStartup_Click}) {
        // Cleared before each handler so each one is shown to enable Apply on its own.
        f.controls.cmdApply.enabled = false;
        (f.window.get()->*handler)();
        EXPECT_TRUE(f.controls.cmdApply.enabled);
    }
}

TEST_F(Window, OkSavesAndHidesWithoutReset) {
    f.Create();
    f.view.visible = true;
    f.controls.txtSpeed.text = "10";
    f.window->cmdOK_Click();
    // OK saves ("10" becomes "200") and hides, but sends no Reset to the engine.
    EXPECT_EQ(f.Stored("txtSpeed"), "200");
    EXPECT_FALSE(f.view.visible);
    EXPECT_TRUE(EngineCallsAfterConnect().empty());
}

TEST_F(Window, ApplySavesResetsAndStaysOpen) {
    f.Create();
    f.view.visible = true;
    f.controls.txtSpeed.text = "10";
    f.window->cmdApply_Click();
    EXPECT_EQ(f.Stored("txtSpeed"), "200");
    EXPECT_TRUE(f.view.visible);
    // After saving, Apply sends one Reset, leaves the window open and disables itself.
    EXPECT_EQ(EngineCallsAfterConnect(), std::vector<std::string>{"Reset"});
    EXPECT_FALSE(f.controls.cmdApply.enabled);
}

TEST_F(Window, CancelReloadsHidesAndLeavesApplyAsItWas) {
    f.Create();
    f.view.visible = true;
    f.controls.chkPlaySound.value = 0;
    f.window->chkPlaySound_Click();
    // Cancel reloads the controls from the store, which undoes the edit, but it leaves Apply as
    // enabled as the edit made it.
    f.window->cmdCancel_Click();
    EXPECT_EQ(f.controls.chkPlaySound.value, 1);
    EXPECT_FALSE(f.view.visible);
    EXPECT_TRUE(f.controls.cmdApply.enabled);
    EXPECT_EQ(f.Stored("chkPlaySound"), "1");
}

TEST_F(Window, CloseBoxHidesExitUnloads) {
    f.Create();
    f.view.visible = true;
    // A close-box request returns true and only hides the window; a close made by the program
    // returns false.
    EXPECT_TRUE(f.window->QueryUnload(true));
    EXPECT_FALSE(f.view.visible);
    EXPECT_FALSE(f.window->QueryUnload(false));  // unload by program
    // Exit sets b_OKtoUnload and posts one close; from then on a close-box request returns false
    // too.
    f.window->mnuExit_Click();
    EXPECT_TRUE(f.window->b_OKtoUnload);
    EXPECT_EQ(f.view.closesPosted, 1);
    EXPECT_FALSE(f.window->QueryUnload(true));
}

TEST_F(Window, UnloadReleasesTheEngineAndTheIcon) {
    f.Create();
    // Unload releases with the same arguments used to connect, drops the event sink, deletes the
    // tray icon and detaches the subclass from 0x1234.
    f.window->Unload();
    EXPECT_EQ(f.engine.calls.back(), "Release 4660 2");
    EXPECT_EQ(f.engine.events, nullptr);
    EXPECT_EQ(f.notifyIcon.calls.back().action, NotifyAction::Delete);
    EXPECT_EQ(f.subclass.detached, std::vector<WindowHandle>{0x1234});
    f.window.reset();  // a second unload does nothing more
    EXPECT_EQ(std::count(f.engine.calls.begin(), f.engine.calls.end(), "Release 4660 2"), 1);
}

// A click only starts the 500 ms timer; the command goes out on its tick and the timer stops.
// Start and Stop change the menu when sent, but Pause waits for the Paused event.
TEST_F(Window, MenuCommandsReachTheEngineOnTheNextTick) {
    f.Create();
    f.window->mnuStartKiller_Click();
    EXPECT_TRUE(MenuTimer().Running());
    EXPECT_EQ(MenuTimer().Interval(), 500);
    EXPECT_TRUE(EngineCallsAfterConnect().empty());
    MenuTimer().Fire();
    EXPECT_EQ(EngineCallsAfterConnect(), std::vector<std::string>{"StartKiller"});
    EXPECT_FALSE(f.controls.mnuStartKiller.enabled);  // before any Started event
    EXPECT_TRUE(f.controls.mnuStopKiller.enabled);
    EXPECT_FALSE(MenuTimer().Running());

    f.window->mnuPauseKiller_Click();
    MenuTimer().Fire();
    EXPECT_EQ(EngineCallsAfterConnect().back(), "PauseKiller");
    EXPECT_TRUE(f.controls.mnuPauseKiller.enabled);  // follows only the engine's Paused event
    f.engine.events->Paused();
    EXPECT_FALSE(f.controls.mnuPauseKiller.enabled);
}

// Two clicks before one tick send only the first command; the Pause click produces no call of its
// own, even after Start, and has to be clicked again.
TEST_F(Window, SecondCommandWithinTheHalfSecondWaitsForTheNextMenuCommand) {
    f.Create();
    f.window->mnuStopKiller_Click();
    f.window->mnuPauseKiller_Click();
    MenuTimer().Fire();
    EXPECT_EQ(EngineCallsAfterConnect(), std::vector<std::string>{"StopKiller"});
    EXPECT_FALSE(MenuTimer().Running());
    MenuTimer().Fire();  // stopped: the pending pause waits
    EXPECT_EQ(EngineCallsAfterConnect().size(), 1u);
    f.window->mnuStartKiller_Click();
    MenuTimer().Fire();
    EXPECT_EQ(EngineCallsAfterConnect(), (std::vector<std::string>{"StopKiller", "StartKiller"}));
    f.window->mnuPauseKiller_Click();
    MenuTimer().Fire();
    EXPECT_EQ(EngineCallsAfterConnect(),
              (std::vector<std::string>{"StopKiller", "StartKiller", "PauseKiller"}));
}

// ShowMenu opens the menu without showing the window, Swallow leaves the window hidden, and
// ShowWindow makes it visible.
TEST_F(Window, TrayMessagesShowTheWindowOrTheMenu) {
    f.Create();
    f.window->TrayMessage(TrayAction::ShowMenu);
    EXPECT_EQ(f.view.menusShown, 1);
    EXPECT_FALSE(f.view.visible);
    f.window->TrayMessage(TrayAction::Swallow);
    EXPECT_FALSE(f.view.visible);
    f.window->TrayMessage(TrayAction::ShowWindow);
    EXPECT_TRUE(f.view.visible);
}

TEST_F(Window, NavSiteOpensTheWebAddress) {
    f.Create();
    f.window->lblNavSite_Click();
    ASSERT_EQ(f.webPages.opened.size(), 1u);
    EXPECT_EQ(f.webPages.opened[0].rfind("http://", 0), 0u);
}

}  // namespace
}  // namespace velmora::config
