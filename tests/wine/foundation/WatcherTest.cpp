// The watcher over the real adapters: real browser frames, the real registry store and a real log file.
#include <gtest/gtest.h>

#include <utility>

#include "TestRegistry.h"
#include "TestWindows.h"
#include "engine/ProcessWatcher.h"
#include "engine/win32/adapters/Win32FileSystem.h"
#include "engine/win32/adapters/Win32MessagePump.h"
#include "engine/win32/adapters/Win32WindowSystem.h"
#include "shared/win32/HandleConversion.h"
#include "shared/win32/Win32RegistryStore.h"

namespace velmora {
namespace {

using velmora::win32::FromHwnd;
using velmora::win32::UniqueHwnd;
using wintest::MakeTopLevel;
using wintest::Received;

const std::string kTopKey = "Software\\Velmora";
const std::string kExcludeKey = "Software\\Velmora\\Exclude";
const std::string kBrowserMain = "Software\\Microsoft\\Internet Explorer\\Main";

class RecordingBox : public MessageBox {
  public:
    void Show(const std::string& text, const std::string& title) override { shown.emplace_back(text, title); }
    std::vector<std::pair<std::string, std::string>> shown;
};

struct Kill {
    WindowHandle hwnd;
    std::string url;
    bool operator==(const Kill&) const = default;
};

void PrintTo(const Kill& k, std::ostream* os) {
    *os << "{" << k.hwnd << ", \"" << k.url << "\"}";
}

// The prefix is throw-away; still, the values the watcher reads are put back as they were.
class WatcherOverWin32 : public ::testing::Test {
  protected:
    void SetUp() override {
        Received() = {};
        ASSERT_FALSE(wintest::KeyExists(HKEY_CURRENT_USER, kTopKey))
            << "HKCU\\" << kTopKey << " exists: run this suite in a throw-away prefix";
        startPage_ = wintest::GetRaw(HKEY_CURRENT_USER, kBrowserMain, "Start Page");
        SetStartPage("http://home.example/");
    }
    void TearDown() override {
        watcher_.CloseLog();
        frames_.clear();
        wintest::DeleteTree(HKEY_CURRENT_USER, kTopKey);
        if (startPage_) {
            wintest::PutRaw(HKEY_CURRENT_USER, kBrowserMain, "Start Page", startPage_->type,
                            startPage_->data);
        } else {
            RegDeleteKeyValueA(HKEY_CURRENT_USER, kBrowserMain.c_str(), "Start Page");
        }
        if (!logPath_.empty()) DeleteFileA(logPath_.c_str());
        EXPECT_TRUE(box_.shown.empty()) << box_.shown.front().first;
    }

    void SetStartPage(const std::string& url) {
        ASSERT_EQ(wintest::PutRaw(HKEY_CURRENT_USER, kBrowserMain, "Start Page", REG_SZ, url), ERROR_SUCCESS);
    }
    void SetLastUrl(const std::string& url) {
        // Written as the band writes it: text with its terminator.
        ASSERT_EQ(wintest::PutRaw(HKEY_CURRENT_USER, kTopKey, "Last_URL", REG_SZ, url + '\0'), ERROR_SUCCESS);
    }
    void AddExclude(int n, const std::string& url) {
        ASSERT_EQ(wintest::PutRaw(HKEY_CURRENT_USER, kExcludeKey, std::to_string(n), REG_SZ, url),
                  ERROR_SUCCESS);
    }
    HWND Frame(const std::string& caption) {
        frames_.push_back(MakeTopLevel("IEFrame", caption));
        EXPECT_TRUE(frames_.back()) << "CreateWindowEx failed: " << GetLastError();
        return frames_.back().Get();
    }
    void OpenLog() {
        watcher_.OpenLog();
        logPath_ = watcher_.LogFileName();
    }
    void Tick() { watcher_.m_oTmrProcessWatcher_TimerFired(1); }

    engine::win32::Win32WindowSystem windows_;
    velmora::win32::Win32RegistryStore store_;
    engine::win32::Win32FileSystem files_;
    RecordingBox box_;
    engine::win32::Win32MessagePump pump_;
    std::vector<Kill> kills_;
    engine::ProcessWatcher watcher_{engine::WatcherPorts{windows_, store_, files_, box_, pump_},
                                    [this](WindowHandle hwnd, const std::string& url) {
                                        kills_.push_back({hwnd, url});
                                    }};
    std::vector<UniqueHwnd> frames_;
    std::optional<wintest::RawRegValue> startPage_;
    std::string logPath_;
};

TEST_F(WatcherOverWin32, FrameWithoutItsTitleYetIsSparedUntilItHasOne) {
    SetLastUrl("http://ads.example/pop");
    watcher_.LoadExcludeList();
    watcher_.RefreshKnownList();
    for (const char* caption : {"Microsoft Internet Explorer", ""}) {
        SCOPED_TRACE(caption);
        Received() = {};
        HWND frame = Frame(caption);
        Tick();
        wintest::PumpPending();
        EXPECT_TRUE(Received().closed.empty());
        EXPECT_TRUE(IsWindow(frame));
        EXPECT_TRUE(kills_.empty());

        SetWindowTextA(frame, "Cheap offers - Microsoft Internet Explorer");
        Tick();
        EXPECT_EQ(Received().closed, std::vector<HWND>{frame});
        EXPECT_FALSE(IsWindow(frame));
        ASSERT_EQ(kills_.size(), 1u);
        EXPECT_EQ(kills_[0], (Kill{FromHwnd(frame), "http://ads.example/pop"}));
        kills_.clear();
    }
}

TEST_F(WatcherOverWin32, KillClosesTheFrameAndLogsTheUrlWhileTheLogStaysOpen) {
    SetLastUrl("http://ads.example/pop");
    watcher_.LoadExcludeList();
    OpenLog();
    ASSERT_FALSE(logPath_.empty());
    HWND known = Frame("Home - Microsoft Internet Explorer");
    watcher_.RefreshKnownList();
    HWND popup = Frame("Offer - Microsoft Internet Explorer");

    Tick();

    // The watcher pumps after posting: the close has run by the time the tick returns.
    EXPECT_EQ(Received().closed, std::vector<HWND>{popup});
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_TRUE(IsWindow(known));
    EXPECT_EQ(kills_, (std::vector<Kill>{{FromHwnd(popup), "http://ads.example/pop"}}));
    bool opened = false;
    EXPECT_EQ(wintest::ReadWholeFileShared(logPath_, &opened), "http://ads.example/pop\r\n");
    EXPECT_TRUE(opened) << "the log must be readable while the watcher holds it";
}

TEST_F(WatcherOverWin32, ExcludedUrlInOtherLetterCaseSparesFramesAndMakesThemAllKnown) {
    AddExclude(0, "http://www.Friendly.example/");
    SetLastUrl("HTTP://WWW.FRIENDLY.EXAMPLE/welcome");
    watcher_.LoadExcludeList();
    watcher_.RefreshKnownList();
    HWND a = Frame("Friendly - Microsoft Internet Explorer");
    HWND b = Frame("Friendly too - Microsoft Internet Explorer");

    Tick();
    wintest::PumpPending();

    EXPECT_TRUE(Received().closed.empty());
    EXPECT_TRUE(kills_.empty());
    ASSERT_NE(watcher_.KnownList(), nullptr);
    EXPECT_TRUE(watcher_.KnownList()->Contains(FromHwnd(a)));
    EXPECT_TRUE(watcher_.KnownList()->Contains(FromHwnd(b)));

    // Known frames stay spared after the browser moves on; only a new frame is closed.
    SetLastUrl("http://ads.example/next");
    HWND c = Frame("Ad - Microsoft Internet Explorer");
    Tick();
    EXPECT_EQ(Received().closed, std::vector<HWND>{c});
    EXPECT_TRUE(IsWindow(a) && IsWindow(b));
    EXPECT_EQ(kills_, (std::vector<Kill>{{FromHwnd(c), "http://ads.example/next"}}));
}

TEST_F(WatcherOverWin32, StartPageAndNumberedEntriesFormTheExcludeList) {
    SetStartPage("http://home.example/");
    AddExclude(0, "http://zero.example/");
    AddExclude(1, "http://one.example/");
    AddExclude(3, "http://after-a-gap.example/");  // the list ends at the first missing number
    watcher_.LoadExcludeList();
    EXPECT_EQ(
        watcher_.ExcludeList().Items(),
        (std::vector<std::string>{"http://home.example/", "http://zero.example/", "http://one.example/"}));
}

}  // namespace
}  // namespace velmora
