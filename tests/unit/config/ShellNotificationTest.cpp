/*
 * Tests the tray-icon wrapper ShellNotification and the free function DecideTrayMessage against a
 * fake shell, a manual timer factory and a fake subclass hook. Each test first calls
 * InitShellNotify with the owner window and callback message, then sets ToolTip, then calls
 * AddIcon. The tests check the record handed to the shell, that adding and removing are
 * idempotent, and how animation ticks become Modify calls and finally a Delete followed by an Add.
 * Destroying the wrapper is expected to undo everything it set up.
 */
#include <gtest/gtest.h>

#include "config/ShellNotification.h"
#include "fakes/ConfigFakes.h"

namespace velmora::config {
namespace {

using fakes::FakeNotifyIcon;

// Each test builds its own fixture; the 88 passed to the constructor comes back as the record's
// size field.
struct TrayFixture {
    FakeNotifyIcon shell;
    fakes::ManualTimerFactory timers;
    fakes::FakeTraySubclass subclass;
    std::unique_ptr<ShellNotification> icon =
        std::make_unique<ShellNotification>(shell, timers, subclass, 88);
    // The list ends with Picture::None: the tick that reaches it ends the animation and is not
    // shown as a frame.
    const std::vector<Picture> frames{Picture::TrayFrame0, Picture::TrayFrame1, Picture::TrayFrame2,
                                      Picture::None};

    void Init() {
        icon->InitShellNotify(0x99, kTrayCallbackMessage);
        icon->ToolTip = "Velmora Popup Killer";
        icon->AddIcon(Picture::TrayNormal);
    }
};

TEST(ShellNotification, RecordCarriesEverythingTheShellNeeds) {
    TrayFixture f;
    f.Init();
    ASSERT_EQ(f.shell.calls.size(), 1u);
    const NotifyIconRecord& record = f.shell.calls[0].record;
    EXPECT_EQ(f.shell.calls[0].action, NotifyAction::Add);
    EXPECT_EQ(record.size, 88u);
    EXPECT_EQ(record.window, 0x99);
    EXPECT_EQ(record.id, 1u);
    // 7 and 0x401 are fixed expectations here; 0x401 is the value kTrayCallbackMessage has to
    // carry through to the record.
    EXPECT_EQ(record.flags, 7u);
    EXPECT_EQ(record.callbackMessage, 0x401u);
    EXPECT_EQ(record.icon, Picture::TrayNormal);
    // The tip is always a 64-character field: the 20-character text plus its terminator take the
    // first 21 places.
    ASSERT_EQ(record.tip.size(), 64u);
    EXPECT_EQ(record.tip.substr(0, 21), std::string("Velmora Popup Killer") + '\0');
    EXPECT_EQ(f.subclass.attached, std::vector<WindowHandle>{0x99});
}

TEST(ShellNotification, LongTipKeepsItsTerminator) {
    TrayFixture f;
    f.icon->ToolTip = std::string(100, 'x');
    const NotifyIconRecord record = f.icon->Record(Picture::TrayNormal);
    ASSERT_EQ(record.tip.size(), 64u);
    // 100 characters are cut to 63, and the last place keeps the terminator.
    EXPECT_EQ(record.tip[62], 'x');
    EXPECT_EQ(record.tip[63], '\0');
}

// Init makes the single Add; a second AddIcon and a second RemoveIcon reach the shell no more.
TEST(ShellNotification, AddingTwiceAndRemovingTwiceCallTheShellOnce) {
    TrayFixture f;
    f.Init();
    f.icon->AddIcon(Picture::TrayNormal);
    f.icon->RemoveIcon();
    f.icon->RemoveIcon();
    ASSERT_EQ(f.shell.calls.size(), 2u);
    EXPECT_EQ(f.shell.calls[1].action, NotifyAction::Delete);
}

// The added flag is set even though the shell rejected the Add.
TEST(ShellNotification, FailedAddStillCountsAsAdded) {
    TrayFixture f;
    f.shell.accept = false;
    f.Init();
    EXPECT_TRUE(f.icon->IconAdded());
}

TEST(ShellNotification, AnimationShowsThreeFramesThenRestoresTheIcon) {
    TrayFixture f;
    f.Init();
    f.icon->AnimateIcon(f.frames, 250, 1, 0x99);
    ASSERT_EQ(f.timers.live.size(), 1u);
    fakes::ManualTimer* timer = f.timers.live[0];
    EXPECT_TRUE(timer->Running());
    EXPECT_EQ(timer->Interval(), 250);
    EXPECT_EQ(timer->Owner(), 0x99);
    for (int i = 0; i < 3; ++i) timer->Fire();
    ASSERT_EQ(f.shell.calls.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.shell.calls[1 + i].action, NotifyAction::Modify);
        EXPECT_EQ(f.shell.calls[1 + i].record.icon, f.frames[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(f.icon->Animating());
    // The fourth tick reaches the None entry, so the icon is deleted and added again with its
    // normal picture, and the timer stops.
    timer->Fire();  // the ending tick
    ASSERT_EQ(f.shell.calls.size(), 6u);
    EXPECT_EQ(f.shell.calls[4].action, NotifyAction::Delete);
    EXPECT_EQ(f.shell.calls[5].action, NotifyAction::Add);
    EXPECT_EQ(f.shell.calls[5].record.icon, Picture::TrayNormal);
    EXPECT_FALSE(timer->Running());
    EXPECT_FALSE(f.icon->Animating());
}

TEST(ShellNotification, SecondAnimationRestartsWithANewTimer) {
    TrayFixture f;
    f.Init();
    f.icon->AnimateIcon(f.frames, 250, 1, 0x99);
    f.timers.live.back()->Fire();
    f.timers.live.back()->Fire();
    // Restarting after two ticks destroys the first timer and makes a new one, so the frames start
    // again from TrayFrame0.
    f.icon->AnimateIcon(f.frames, 250, 1, 0x99);
    EXPECT_EQ(f.timers.created, 2);
    ASSERT_EQ(f.timers.live.size(), 1u);  // the first timer is gone
    f.timers.live.back()->Fire();
    EXPECT_EQ(f.shell.calls.back().record.icon, Picture::TrayFrame0);
}

TEST(ShellNotification, TerminationDuringAnimationRemovesIconStopsTimerDetaches) {
    TrayFixture f;
    f.Init();
    f.icon->AnimateIcon(f.frames, 250, 1, 0x99);
    // Destroying the wrapper mid-animation deletes the icon, destroys the timer and detaches the
    // subclass from 0x99.
    f.icon.reset();
    EXPECT_EQ(f.shell.calls.back().action, NotifyAction::Delete);
    EXPECT_TRUE(f.timers.live.empty());
    EXPECT_EQ(f.subclass.detached, std::vector<WindowHandle>{0x99});
}

TEST(TrayWindowProcedure, Decisions) {
    struct Case {
        WindowHandle hwnd;
        uint32_t msg;
        intptr_t lParam;
        TrayAction expected;
    };
    const WindowHandle config = 0x50;
    const Case cases[] = {
        {config, 0x401, 0x203, TrayAction::ShowWindow}, {config, 0x401, 0x205, TrayAction::ShowMenu},
        {config, 0x401, 0x202, TrayAction::Swallow},    {config, 0x401, 0x204, TrayAction::Swallow},
        {config, 0x401, 0x200, TrayAction::Swallow},    {config, 0x0010, 0, TrayAction::PassOn},
        {config, 0x82, 0, TrayAction::PassOn},          {0x77, 0x82, 0, TrayAction::Detach},
        {0x77, 0x401, 0x203, TrayAction::PassOn},
    };
    for (const Case& c : cases) {
        // The callback message is decided from lParam only when it reaches the config window; at
        // another window the same message passes on, while 0x82 at another window detaches.
        EXPECT_EQ(DecideTrayMessage(c.hwnd, c.msg, c.lParam, config), c.expected) << c.hwnd << " " << c.msg;
    }
}

}  // namespace
}  // namespace velmora::config
