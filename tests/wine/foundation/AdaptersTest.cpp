// The engine's Win32 adapters and the handle wrappers, over real windows, files and message queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "TestWindows.h"
#include "engine/win32/adapters/Win32FileSystem.h"
#include "engine/win32/adapters/Win32MessageBox.h"
#include "engine/win32/adapters/Win32MessagePump.h"
#include "engine/win32/adapters/Win32WindowSystem.h"
#include "shared/win32/HandleConversion.h"

namespace velmora {
namespace {

using engine::win32::Win32FileSystem;
using engine::win32::Win32MessageBox;
using engine::win32::Win32MessagePump;
using engine::win32::Win32WindowSystem;
using velmora::win32::FromHwnd;
using velmora::win32::ToHwnd;
using wintest::MakeTopLevel;
using wintest::Received;

std::vector<WindowHandle> WalkAll(WindowSystem& windows) {
    std::vector<WindowHandle> seen;
    for (WindowHandle w = windows.FirstTopLevel(); w != 0 && seen.size() < 100000; w = windows.NextBelow(w)) {
        seen.push_back(w);
    }
    return seen;
}

class Win32WindowSystemTest : public ::testing::Test {
  protected:
    void SetUp() override { Received() = {}; }
    Win32WindowSystem windows_;
};

TEST_F(Win32WindowSystemTest, WalkFindsHiddenTopLevelWindowsByTheirThirtyTwoBitHandle) {
    auto first = MakeTopLevel("VelmoraWalkA", "first");
    auto second = MakeTopLevel("VelmoraWalkB", "second");
    ASSERT_TRUE(first && second);
    std::vector<WindowHandle> seen = WalkAll(windows_);
    for (HWND hwnd : {first.Get(), second.Get()}) {
        EXPECT_EQ(ToHwnd(FromHwnd(hwnd)), hwnd);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), FromHwnd(hwnd)), 1);
    }
    EXPECT_EQ(windows_.ClassName(FromHwnd(second.Get()), 255), "VelmoraWalkB");
    EXPECT_EQ(windows_.Caption(FromHwnd(first.Get()), 255), "first");
}

// A browser window that closes while the engine walks the others (to count its clients, or to list the
// frames it knows) must not end the walk: the windows below it are still there.
TEST_F(Win32WindowSystemTest, WalkGoesOnPastAWindowDestroyedUnderIt) {
    auto upper = MakeTopLevel("VelmoraWalkUpper", "upper");
    auto lower = MakeTopLevel("VelmoraWalkLower", "lower");
    ASSERT_TRUE(upper && lower);
    std::vector<WindowHandle> seen;
    HWND destroyed = nullptr;
    for (WindowHandle w = windows_.FirstTopLevel(); w != 0 && seen.size() < 100000;
         w = windows_.NextBelow(w)) {
        seen.push_back(w);
        const HWND hwnd = ToHwnd(w);
        if (destroyed == nullptr && (hwnd == upper.Get() || hwnd == lower.Get())) {
            // The first of the two that the walk meets goes; the other lies below it.
            destroyed = hwnd;
            (hwnd == upper.Get() ? upper : lower).Reset();
        }
    }
    ASSERT_NE(destroyed, nullptr);
    const HWND survivor = upper ? upper.Get() : lower.Get();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), FromHwnd(survivor)), 1);
}

TEST_F(Win32WindowSystemTest, TextsAreCutToTheRequestedLength) {
    const std::string longCaption(300, 'x');
    auto window = MakeTopLevel("IEFrame", longCaption);
    ASSERT_TRUE(window);
    const WindowHandle h = FromHwnd(window.Get());
    const struct {
        size_t maxChars;
        std::string className;
        std::string caption;
    } cases[] = {
        {255, "IEFrame", std::string(255, 'x')},
        {7, "IEFrame", std::string(7, 'x')},
        {3, "IEF", "xxx"},
        {1, "I", "x"},
        {0, "", ""},
        {1000, "IEFrame", longCaption},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxChars);
        EXPECT_EQ(windows_.ClassName(h, c.maxChars), c.className);
        EXPECT_EQ(windows_.Caption(h, c.maxChars), c.caption);
    }
}

TEST_F(Win32WindowSystemTest, GoneWindowHasNoTextsAndIsNoWindow) {
    auto window = MakeTopLevel("VelmoraGone", "caption");
    ASSERT_TRUE(window);
    const WindowHandle h = FromHwnd(window.Get());
    EXPECT_TRUE(windows_.IsWindow(h));
    window.Reset();
    EXPECT_FALSE(windows_.IsWindow(h));
    EXPECT_EQ(windows_.ClassName(h, 255), "");
    EXPECT_EQ(windows_.Caption(h, 255), "");
    EXPECT_FALSE(windows_.IsWindow(0));
}

TEST_F(Win32WindowSystemTest, PostCloseQueuesTheRequestInsteadOfSendingIt) {
    auto window = MakeTopLevel("VelmoraClose", "caption");
    ASSERT_TRUE(window);
    windows_.PostClose(FromHwnd(window.Get()));
    EXPECT_TRUE(Received().closed.empty());  // a sent message would have run already
    wintest::PumpPending();
    ASSERT_EQ(Received().closed.size(), 1u);
    EXPECT_EQ(Received().closed[0], window.Get());
    EXPECT_FALSE(IsWindow(window.Get()));
}

TEST(Win32MessagePumpTest, DoEventsRunsEveryPendingMessageAndLeavesQuitForTheLoop) {
    Received() = {};
    auto window = MakeTopLevel("VelmoraPump", "pump");
    ASSERT_TRUE(window);
    for (UINT i = 1; i <= 3; ++i) PostMessageA(window.Get(), WM_APP, i, 0);
    PostQuitMessage(7);
    Win32MessagePump().DoEvents();
    EXPECT_EQ(Received().user, (std::vector<UINT>{1, 2, 3}));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

// The box is modal: a second thread reads it as the user sees it and presses its only button.
TEST(Win32MessageBoxTest, ShowsTheTextUnderTheTitleWithAnOkButton) {
    const std::string title = "Velmora box test";
    std::string seenText;
    int buttons = 0;
    bool okFound = false;
    std::thread user([&] {
        for (int i = 0; i < 500; ++i) {
            HWND dialog = FindWindowA("#32770", title.c_str());
            if (dialog) {
                char text[256] = {};
                GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
                seenText = text;
                for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                    char cls[32] = {};
                    GetClassNameA(c, cls, sizeof cls);
                    if (lstrcmpiA(cls, "Button") == 0) ++buttons;
                }
                HWND ok = GetDlgItem(dialog, IDOK);
                okFound = ok != nullptr;
                PostMessageA(ok ? ok : dialog, ok ? BM_CLICK : WM_CLOSE, 0, 0);
                return;
            }
            Sleep(10);
        }
    });
    Win32MessageBox().Show("Error: 13 Description: Type mismatch", title);
    user.join();
    EXPECT_EQ(seenText, "Error: 13 Description: Type mismatch");
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(okFound);
}

class Win32FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH];
        ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
        path_ = std::string(temp) + "velmora-foundation-log.txt";
        DeleteFileA(path_.c_str());
    }
    void TearDown() override { DeleteFileA(path_.c_str()); }

    Win32FileSystem files_;
    std::string path_;
};

TEST_F(Win32FileSystemTest, ExeFolderIsTheFolderOfTheRunningProgram) {
    const std::string folder = files_.ExeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '\\');
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    const std::string name = std::string(module).substr(std::string(module).find_last_of('\\') + 1);
    EXPECT_NE(GetFileAttributesA((folder + "\\" + name).c_str()), INVALID_FILE_ATTRIBUTES) << folder;
}

TEST_F(Win32FileSystemTest, LogEmptiesTheFileAndShowsEachLineToReadersAtOnce) {
    {
        win32::UniqueKernelHandle old(
            CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(old);
        DWORD written = 0;
        WriteFile(old.Get(), "old content\r\n", 13, &written, nullptr);
    }
    auto log = files_.CreateLog(path_);
    ASSERT_TRUE(log);
    bool opened = false;
    EXPECT_EQ(wintest::ReadWholeFileShared(path_, &opened), "");
    EXPECT_TRUE(opened);
    ASSERT_TRUE(log->WriteLine("http://one.example/"));
    EXPECT_EQ(wintest::ReadWholeFileShared(path_), "http://one.example/\r\n");
    ASSERT_TRUE(log->WriteLine(""));
    EXPECT_EQ(wintest::ReadWholeFileShared(path_), "http://one.example/\r\n\r\n");
}

TEST_F(Win32FileSystemTest, LogThatCannotBeOpenedIsNothing) {
    EXPECT_EQ(files_.CreateLog(path_ + ".missing-folder\\log.txt"), nullptr);
}

// The wrapper closes what it owns exactly once: an exclusive open succeeds only when no handle is left.
TEST(HandleWrappers, KernelHandleClosesWithItsLastOwner) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string path = std::string(temp) + "velmora-handle-test.txt";
    auto openExclusive = [&] {
        return win32::UniqueKernelHandle(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
    };
    win32::UniqueKernelHandle moved;
    {
        win32::UniqueKernelHandle original = openExclusive();
        ASSERT_TRUE(original);
        moved = std::move(original);
        EXPECT_FALSE(original);
    }
    EXPECT_FALSE(openExclusive()) << "the moved handle must stay open";
    moved.Reset();
    EXPECT_TRUE(openExclusive()) << "the handle must be closed";
    DeleteFileA(path.c_str());
}

TEST(HandleWrappers, OwnedWindowIsDestroyedWithItsWrapper) {
    HWND raw = nullptr;
    {
        auto window = MakeTopLevel("VelmoraOwned", "owned");
        raw = window.Get();
        ASSERT_TRUE(IsWindow(raw));
    }
    EXPECT_FALSE(IsWindow(raw));
}

}  // namespace
}  // namespace velmora
