// The band's life in a browser window: the browser's order of calls, the band's place and a band that
// cannot be loaded.
#include "BrowserFixture.h"

namespace velmora::browser::test {

namespace {

using Calls = std::vector<std::wstring>;

class LifeCycleTest : public BrowserTest {};

TEST_F(LifeCycleTest, SitesSizesAndShowsTheBandThenLetsItGoInTheBrowsersOrder) {
    BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->BandResult(), S_OK);
    ASSERT_NE(window->Band(), nullptr);
    const HWND frame = window->Frame();
    wchar_t className[64] = L"";
    GetClassNameW(frame, className, 64);
    EXPECT_STREQ(className, L"IEFrame");

    // The band parents its window to the site's window; the browser gives it the height it asked for.
    const HWND bandWindow = window->BandWindow();
    ASSERT_NE(bandWindow, nullptr);
    EXPECT_EQ(GetParent(bandWindow), window->BandArea());
    EXPECT_TRUE(IsWindowVisible(bandWindow));
    RECT box{};
    GetClientRect(bandWindow, &box);
    EXPECT_EQ(box.bottom, 24);  // the test band's minimum height

    const std::vector<int> bands = BandNumbers(BandLog());
    ASSERT_EQ(bands.size(), 1u);
    const Calls opened = CallsOf(BandLog(), bands[0]);
    const Calls expectedStart{L"SetSite(site)", L"Browser(connected)", L"GetBandInfo", L"ShowDW(TRUE)"};
    ASSERT_GE(opened.size(), expectedStart.size() + 1);
    EXPECT_EQ(Calls(opened.begin() + 1, opened.begin() + 1 + expectedStart.size()), expectedStart);
    EXPECT_EQ(opened.front().rfind(L"Created", 0), 0u);

    ClearBandLog();
    window->Close();
    EXPECT_FALSE(IsWindow(frame));
    const Calls expectedEnd{L"ShowDW(FALSE)", L"CloseDW", L"Browser(disconnected)", L"SetSite(NULL)",
                            L"Destroyed"};
    EXPECT_EQ(CallsOf(BandLog(), bands[0]), expectedEnd);
    EXPECT_EQ(BandObjects(), 0);
}

TEST_F(LifeCycleTest, AFrameClosedAsTheEngineClosesItLetsItsBandGoToo) {
    BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    const HWND frame = window->Frame();
    ClearBandLog();
    PostMessageW(frame, WM_CLOSE, 0, 0);
    PumpBrowserUntil([&] { return !IsWindow(frame); }, 5000);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_TRUE(BrowserFrames().empty());
    const Calls log = BandLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().substr(log.back().find(L':') + 1), L"Destroyed");
    EXPECT_EQ(BandObjects(), 0);
}

// The engine closes a popup with WM_CLOSE at any moment, also while the band lets messages run inside
// DocumentComplete: the window waits for the band's handler to return before it lets the band go.
TEST_F(LifeCycleTest, ACloseRequestDuringAnEventWaitsForTheEventToEnd) {
    BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    const HWND frame = window->Frame();
    const std::vector<int> bands = BandNumbers(BandLog());
    ASSERT_EQ(bands.size(), 1u);
    ClearBandLog();
    window->Navigate(L"offer.htm?pump=1");
    PostMessageW(frame, WM_CLOSE, 0, 0);
    PumpBrowserUntil([&] { return !IsWindow(frame); }, 5000);
    EXPECT_FALSE(IsWindow(frame));
    const Calls calls = CallsOf(BandLog(), bands[0]);
    const Calls expected{L"BeforeNavigate2(http://www.velmora-demo.example/offer.htm?pump=1)",
                         L"DocumentComplete(http://www.velmora-demo.example/offer.htm?pump=1)",
                         L"Pumped",
                         L"ShowDW(FALSE)",
                         L"CloseDW",
                         L"Browser(disconnected)",
                         L"SetSite(NULL)",
                         L"Destroyed"};
    EXPECT_EQ(calls, expected);
}

// A band that cannot be loaded leaves a browser that shows its pages and says why in its status bar.
TEST_F(LifeCycleTest, ABandThatFailsToLoadDoesNotStopTheBrowser) {
    for (const wchar_t* progId : {L"Velmora.NotRegistered", testband::kFailingProgId}) {
        SCOPED_TRACE(progId);
        HostOptions options;
        options.bandProgId = progId;
        BrowserWindow* window = Open(L"banners.htm", options);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(FAILED(window->BandResult()));
        EXPECT_EQ(window->Band(), nullptr);
        EXPECT_EQ(window->DocumentsCompleted(), 1);
        EXPECT_EQ(window->Title(), L"Daily News with Banners");
        const std::wstring status = StatusBarText(window->StatusBar());
        EXPECT_NE(status.find(progId), std::wstring::npos) << status;
        window->Close();
    }
}

TEST_F(LifeCycleTest, ASiteWithoutTheBrowserServiceStillHostsTheBand) {
    HostOptions options = TestBandOptions();
    options.siteOffersBrowser = false;
    BrowserWindow* window = Open(L"index.htm", options);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->BandResult(), S_OK);
    const std::vector<std::wstring> log = BandLog();
    const std::vector<int> bands = BandNumbers(log);
    ASSERT_EQ(bands.size(), 1u);
    const Calls calls = CallsOf(log, bands[0]);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[2], L"Browser(none)");
    EXPECT_TRUE(Matching(calls, L"BeforeNavigate2").empty());
}

TEST_F(LifeCycleTest, ABrowserWithoutABandHasNoBandArea) {
    HostOptions options;
    options.bandProgId.clear();
    BrowserWindow* window = Open(L"index.htm", options);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->BandResult(), S_FALSE);
    RECT area{};
    GetClientRect(window->BandArea(), &area);
    EXPECT_EQ(area.bottom, 0);
    EXPECT_EQ(window->DocumentsCompleted(), 1);
}

}  // namespace

}  // namespace velmora::browser::test
