// The watcher on real windows: "IEFrame" windows of this process closed by the engine, reported through
// Killed and written to the log; untitled and excluded frames spared.
#include <string>

#include "EngineFixture.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::enginetest {
namespace {

using OspryKiller = EngineFixture;

constexpr char kSafeUrl[] = "HTTP://Safe.Example/page";
constexpr char kAdUrl[] = "http://ads.example/popup?id=7";

TEST_F(OspryKiller, ClosesNewTitledFramesReportsAndLogsThemAndSparesTheOthers) {
    ScopedStoreText exclusion(kExcludeKey, "0", "http://safe.example/");
    ScopedStoreText lastUrl(kStoreKey, "Last_URL", kSafeUrl);
    BrowserFrame own(kUntitledCaption);
    EngineClient& toolbar = NewClient();
    ASSERT_EQ(toolbar.Instance(own.Handle32(), kToolbarClient), S_OK);
    ConnectedSink sink(toolbar.Popup(), "sink");
    ASSERT_EQ(sink.Connected(), S_OK);
    const std::string logFile = GetText(toolbar.Popup(), L"LogFileName");
    ASSERT_EQ(Call(toolbar.Popup(), L"StartKiller"), S_OK);

    // The last URL begins with an excluded site, in other letter case: the new frame is spared.
    BrowserFrame spared("Spared - Microsoft Internet Explorer");
    PumpFor(700);
    EXPECT_FALSE(spared.CloseRequested());
    EXPECT_EQ(sink->Count(kEventKilled), 0u);

    EXPECT_TRUE(WriteStoreText(kStoreKey, "Last_URL", kAdUrl));
    BrowserFrame untitled(kUntitledCaption);
    BrowserFrame popup("Ad - Microsoft Internet Explorer");
    const LONG popupHandle = popup.Handle32();
    ASSERT_TRUE(PumpUntil([&] { return sink->Count(kEventKilled) == 1; }, 5000))
        << "the popup was not killed";
    EXPECT_TRUE(PumpUntil([&] { return !popup.Exists(); }, 5000)) << "IsWindow: " << IsWindow(popup.Handle());
    EXPECT_TRUE(popup.CloseRequested()) << "closed by WM_CLOSE";
    EXPECT_EQ(sink->Events().back().hwnd, popupHandle);
    EXPECT_EQ(sink->Events().back().caption, kAdUrl) << "Killed carries the URL, not the caption";
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile)), std::string(kAdUrl) + "\r\n");

    PumpFor(500);
    EXPECT_FALSE(untitled.CloseRequested()) << "a frame without a page title is left for later";
    EXPECT_FALSE(spared.CloseRequested()) << "frames known after an exclusion are never candidates";

    // Once the untitled frame shows a page title it goes too.
    const LONG untitledHandle = untitled.Handle32();
    untitled.SetCaption("Late - Microsoft Internet Explorer");
    ASSERT_TRUE(PumpUntil([&] { return sink->Count(kEventKilled) == 2; }, 5000));
    EXPECT_EQ(sink->Events().back().hwnd, untitledHandle);
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile)), std::string(kAdUrl) + "\r\n" + kAdUrl + "\r\n");
}

// A browser asks before it opens a window. The engine blocks it only while started and off the excluded
// sites, writes its URL to the log and reports it through Killed with no window handle.
TEST_F(OspryKiller, BlockNewWindowBlocksOnlyWhileStartedAndReportsTheUrlWithoutAWindow) {
    ScopedStoreText exclusion(kExcludeKey, "0", "http://safe.example/");
    BrowserFrame own(kUntitledCaption);
    EngineClient& toolbar = NewClient();
    ASSERT_EQ(toolbar.Instance(own.Handle32(), kToolbarClient), S_OK);
    ConnectedSink sink(toolbar.Popup(), "sink");
    ASSERT_EQ(sink.Connected(), S_OK);
    const std::string logFile = GetText(toolbar.Popup(), L"LogFileName");
    auto blocks = [&](const char* url) {
        com::Bstr text(url);
        return GetBool(toolbar.Popup(), L"BlockNewWindow", {com::TextValue(text.Get())});
    };

    ASSERT_EQ(Call(toolbar.Popup(), L"StopKiller"), S_OK);
    EXPECT_FALSE(blocks(kAdUrl)) << "stopped";
    ASSERT_EQ(Call(toolbar.Popup(), L"StartKiller"), S_OK);
    EXPECT_FALSE(blocks(kSafeUrl)) << "excluded, in other letter case";
    EXPECT_TRUE(blocks(kAdUrl));
    ASSERT_EQ(sink->Count(kEventKilled), 1u) << "Killed is raised before the answer";
    EXPECT_EQ(sink->Events().back().hwnd, 0);
    EXPECT_EQ(sink->Events().back().caption, kAdUrl);
    ASSERT_EQ(Call(toolbar.Popup(), L"PauseKiller"), S_OK);
    EXPECT_FALSE(blocks(kAdUrl)) << "paused";

    EXPECT_EQ(sink->Count(kEventKilled), 1u);
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile)), std::string(kAdUrl) + "\r\n");
}

TEST_F(OspryKiller, AnEmptyStartPageSparesNothing) {
    ScopedStoreText startPage(kBrowserMainKey, "Start Page", "");
    ScopedStoreText lastUrl(kStoreKey, "Last_URL", kAdUrl);
    BrowserFrame own(kUntitledCaption);
    EngineClient& toolbar = NewClient();
    ASSERT_EQ(toolbar.Instance(own.Handle32(), kToolbarClient), S_OK);
    ConnectedSink sink(toolbar.Popup(), "sink");
    ASSERT_EQ(sink.Connected(), S_OK);
    const std::string logFile = GetText(toolbar.Popup(), L"LogFileName");
    ASSERT_EQ(Call(toolbar.Popup(), L"StartKiller"), S_OK);

    BrowserFrame popup("Ad - Microsoft Internet Explorer");
    ASSERT_TRUE(PumpUntil([&] { return sink->Count(kEventKilled) == 1; }, 5000))
        << "an empty start page must not switch the blocker off";
    EXPECT_TRUE(popup.CloseRequested());
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile)), std::string(kAdUrl) + "\r\n");
}

TEST_F(OspryKiller, LastBrowserReleaseSavesTheKillerStateAndEndsTheEngine) {
    BrowserFrame own(kUntitledCaption);
    EngineClient& toolbar = NewClient();
    ASSERT_EQ(toolbar.Instance(own.Handle32(), kToolbarClient), S_OK);
    ASSERT_EQ(Call(toolbar.Popup(), L"StartKiller"), S_OK);
    ASSERT_EQ(Call(toolbar.Popup(), L"PauseKiller"), S_OK);
    win32::UniqueKernelHandle engine = OpenEngineProcess();
    ASSERT_TRUE(engine);

    EXPECT_EQ(toolbar.Release(own.Handle32(), kToolbarClient), S_OK);
    EXPECT_TRUE(WaitForExit(engine, 1000));
    EXPECT_EQ(ReadStoreText(kSettingsKey, "chkStopPop"), std::optional<std::string>("True"))
        << "a paused killer is saved as on";
}

}  // namespace
}  // namespace velmora::enginetest
