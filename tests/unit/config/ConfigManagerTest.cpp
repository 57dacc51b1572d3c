// ConfigInstance and ReleaseConfig: one Config and one settings window per process.
#include <gtest/gtest.h>

#include "config/ConfigManager.h"
#include "fakes/ConfigFakes.h"

namespace velmora::config {
namespace {

struct Process : ConfigProcess {
    void EndNow() override { ++endedNow; }
    void EndWhenUnused() override { ++endWhenUnused; }
    int endedNow = 0;
    int endWhenUnused = 0;
};

struct Factory : SettingsWindowFactory {
    fakes::ConfigFixture f;
    int created = 0;
    std::unique_ptr<SettingsWindow> CreateSettingsWindow() override {
        ++created;
        auto window = std::make_unique<SettingsWindow>(f.Ports(), f.view, f.controls.View());
        window->Create();
        return window;
    }
};

class Manager : public ::testing::Test {
  protected:
    Factory windows;
    Process process;
    ConfigManager manager{windows, process, "C:\\Velmora"};
    fakes::FakeSettingsView& View() { return windows.f.view; }
};

TEST_F(Manager, HideStartsHiddenWithTheIcon) {
    manager.ConfigInstance(2);
    EXPECT_EQ(windows.created, 1);
    EXPECT_FALSE(View().visible);
    EXPECT_EQ(manager.g_lngConfigHwnd, 0x1234);
    EXPECT_TRUE(windows.f.notifyIcon.calls.size() == 1);
    EXPECT_EQ(manager.LoaderPath(), "C:\\Velmora\\VelmoraConfigLoader.exe");
}

TEST_F(Manager, ShowTypes) {
    manager.ConfigInstance(3);
    EXPECT_TRUE(View().visible);
    EXPECT_EQ(View().tab, 5);
    View().tab = 2;
    manager.ConfigInstance(1);
    EXPECT_EQ(View().tab, 2);
    for (int32_t other : {2, 0, 7, -1}) {
        manager.ConfigInstance(other);
        EXPECT_TRUE(View().visible) << other;
    }
    View().visible = false;
    manager.ConfigInstance(0);
    EXPECT_FALSE(View().visible);
    EXPECT_EQ(windows.created, 1);
}

TEST_F(Manager, ReleaseConfigUnloadsAndEndsAtOnce) {
    manager.ConfigInstance(1);
    manager.ReleaseConfig();
    EXPECT_EQ(process.endedNow, 1);
    EXPECT_EQ(manager.Window(), nullptr);
    EXPECT_EQ(windows.f.notifyIcon.calls.back().action, NotifyAction::Delete);
    EXPECT_EQ(windows.f.engine.calls.back(), "Release 4660 2");
}

TEST_F(Manager, ExitUnloadsAndEndsOnceUnusedAndAskingAgainBringsTheWindowBack) {
    manager.ConfigInstance(2);
    manager.Window()->mnuExit_Click();
    manager.WindowClosed();
    EXPECT_EQ(process.endWhenUnused, 1);
    EXPECT_EQ(process.endedNow, 0);
    EXPECT_EQ(manager.Window(), nullptr);
    manager.ConfigInstance(2);
    EXPECT_NE(manager.Window(), nullptr);
    EXPECT_EQ(windows.created, 2);
}

}  // namespace
}  // namespace velmora::config
