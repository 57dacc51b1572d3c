// Popups and browser threads: every browser window has its own band, on the thread of its window.
#include "BrowserFixture.h"

#include <set>

namespace velmora::browser::test {

namespace {

// Fixture that reads band creation threads from the log.
class PopupTest : public BrowserTest {
  protected:
    // The thread each band was created on, by band number.
    static std::vector<std::wstring> CreationThreads() {
        // The result is in log order, one entry per Created line.
        std::vector<std::wstring> threads;
        for (const auto& line : BandLog()) {
            // ":Created(thread " is 16 characters long.
            const size_t at = line.find(L":Created(thread ");
            // For "3:Created(thread 1234)", at is 1 and the size is 22. The substring then starts
            // at 17 and is 22 - 1 - 17 = 4 characters long, giving "1234" without the closing
            // parenthesis.
            if (at != std::wstring::npos) threads.push_back(line.substr(at + 16, line.size() - at - 17));
        }
        return threads;
    }
};

TEST_F(PopupTest, APageOpensPopupsOnItsOwnThreadAndOnAThreadOfTheirOwnEachWithItsBand) {
    BrowserWindow* window = Open(L"popups.htm");
    ASSERT_NE(window, nullptr);
    // The opener plus two popups makes three frames. The wait runs up to 10000 ms.
    ASSERT_TRUE(PumpBrowserUntil([] { return BrowserFrames().size() == 3; }, 10000));
    const std::vector<HWND> frames = BrowserFrames();
    std::set<DWORD> threads;
    std::set<std::wstring> titles;
    for (HWND frame : frames) {
        threads.insert(GetWindowThreadProcessId(frame, nullptr));
        ASSERT_TRUE(PumpBrowserUntil(
            [&] {
                bool complete = false;
                // RunInBrowser hands the lambda the BrowserWindow of that frame. The readiness
                // check is asked again on each pump until a document has completed.
                RunInBrowser(frame, [&](BrowserWindow& w) { complete = w.DocumentsCompleted() > 0; });
                return complete;
            },
            5000));
        EXPECT_TRUE(RunInBrowser(frame, [&](BrowserWindow& w) {
            EXPECT_EQ(w.BandResult(), S_OK);
            titles.insert(w.Title());
        }));
    }
    // Three frames on two threads: two share a thread and one has a thread of its own.
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_EQ(titles, (std::set<std::wstring>{L"Free Offers", L"Special Offer", L"Another Offer"}));
    const std::vector<std::wstring> bandThreads = CreationThreads();
    ASSERT_EQ(bandThreads.size(), 3u);
    // The band creation threads split the same way, two distinct thread ids across three bands.
    EXPECT_EQ(std::set<std::wstring>(bandThreads.begin(), bandThreads.end()).size(), 2u);

    ASSERT_TRUE(CloseAllBrowsers(10000));
    // After every frame closes, no band object remains.
    EXPECT_EQ(BandObjects(), 0);
}

// Before it creates a window that a page asks for, the browser fires NewWindow2, then NewWindow3 with the
// new window's URL, the opener's URL and the user-initiated flag for a click only; a cancelled window is
// never created. The test band cancels NewWindow3 for a URL with "cancel=1".
TEST_F(PopupTest, NewWindow2And3ComeBeforeEachPopupAndACancelledOneIsNeverCreated) {
    std::vector<std::pair<std::wstring, bool>> asked;
    HostOptions options = TestBandOptions();
    // Records each popup request's URL and whether a window was created for it.
    options.popupObserver = [&](const std::wstring& url, bool created) { asked.emplace_back(url, created); };
    BrowserWindow* window = Open(L"cancel.htm", options);
    ASSERT_NE(window, nullptr);
    // Only offer2 opens, because the band cancels the cancel=1 window in NewWindow3.
    ASSERT_TRUE(PumpBrowserUntil([] { return BrowserFrames().size() == 2; }, 10000));
    const std::wstring site = L"http://www.velmora-demo.example/";
    const std::wstring opener = site + L"cancel.htm";
    ASSERT_FALSE(BandNumbers(BandLog()).empty());
    // The first band is the opener's, and it receives the NewWindow events for windows its page
    // asks for.
    const int band = BandNumbers(BandLog()).front();
    // Reads the log afresh on each call, so it sees calls made after ClearBandLog too.
    auto newWindowCalls = [band] { return Matching(CallsOf(BandLog(), band), L"NewWindow"); };
    // Script-opened windows carry flags 0x0. The cancelled window is still announced through both
    // events before it is refused.
    EXPECT_EQ(newWindowCalls(),
              (std::vector<std::wstring>{
                  L"NewWindow2", L"NewWindow3(" + site + L"offer.htm?cancel=1, " + opener + L", 0x0)",
                  L"NewWindow2", L"NewWindow3(" + site + L"offer2.htm, " + opener + L", 0x0)"}));
    EXPECT_EQ(asked, (std::vector<std::pair<std::wstring, bool>>{{site + L"offer.htm?cancel=1", false},
                                                                 {site + L"offer2.htm", true}}));

    // The page's two links to new windows, clicked: the same events, with the user-initiated flag.
    ClearBandLog();
    std::vector<RECT> links;
    for (const ElementView& element : window->Elements()) {
        if (element.tagName == L"A") links.push_back(element.box);
    }
    ASSERT_EQ(links.size(), 2u);
    for (const RECT& link : links) {
        // A synchronous click 2 pixels inside each link's top-left corner.
        SendMessageW(window->PageArea(), WM_LBUTTONDOWN, 0, MAKELPARAM(link.left + 2, link.top + 2));
    }
    ASSERT_TRUE(PumpBrowserUntil([] { return BrowserFrames().size() == 3; }, 10000));
    // The extra 200 ms gives a cancelled window time to appear late, if it were going to.
    PumpBrowserFor(200);
    EXPECT_EQ(BrowserFrames().size(), 3u) << "the cancelled link opened nothing";
    // Clicked links carry flag 0x2 in place of 0x0.
    EXPECT_EQ(newWindowCalls(),
              (std::vector<std::wstring>{
                  L"NewWindow2", L"NewWindow3(" + site + L"offer.htm?cancel=1, " + opener + L", 0x2)",
                  L"NewWindow2", L"NewWindow3(" + site + L"offer2.htm, " + opener + L", 0x2)"}));
    // The two clicks add two more observer records, making four.
    EXPECT_EQ(asked.size(), 4u);
    ASSERT_TRUE(CloseAllBrowsers(10000));
    EXPECT_EQ(BandObjects(), 0);
}

// A window cancelled in NewWindow2 is neither announced through NewWindow3 nor created.
TEST_F(PopupTest, AWindowCancelledInNewWindow2GetsNoNewWindow3) {
    // The query makes the band cancel in NewWindow2, so each of the page's two requests stops
    // there.
    BrowserWindow* window = Open(L"cancel.htm?newwindow2=cancel");
    ASSERT_NE(window, nullptr);
    PumpBrowserFor(500);
    // After 500 ms of pumping, only the opener frame exists.
    EXPECT_EQ(BrowserFrames().size(), 1u);
    ASSERT_FALSE(BandNumbers(BandLog()).empty());
    EXPECT_EQ(Matching(CallsOf(BandLog(), BandNumbers(BandLog()).front()), L"NewWindow"),
              (std::vector<std::wstring>{L"NewWindow2(cancel)", L"NewWindow2(cancel)"}));
}

TEST_F(PopupTest, WindowsOnTwoThreadsNavigateIndependently) {
    // Each window is opened on a browser thread of its own, and neither is the test thread.
    const HWND first = OpenBrowserOnThread(TestBandOptions(), L"index.htm");
    const HWND second = OpenBrowserOnThread(TestBandOptions(), L"offer.htm");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(GetWindowThreadProcessId(first, nullptr), GetWindowThreadProcessId(second, nullptr));
    EXPECT_NE(GetWindowThreadProcessId(first, nullptr), GetCurrentThreadId());
    ClearBandLog();

    bool navigated = false;
    // The navigation runs through RunInBrowser, and its result is carried out through the captured
    // flag.
    ASSERT_TRUE(RunInBrowser(first, [&](BrowserWindow& w) { navigated = w.NavigateAndWait(L"frames.htm"); }));
    EXPECT_TRUE(navigated);
    std::wstring firstTitle, secondTitle;
    RunInBrowser(first, [&](BrowserWindow& w) { firstTitle = w.Title(); });
    RunInBrowser(second, [&](BrowserWindow& w) { secondTitle = w.Title(); });
    EXPECT_EQ(firstTitle, L"A Page with an Inline Frame");
    EXPECT_EQ(secondTitle, L"Special Offer");
    // Only the first window's band heard of the navigation.
    EXPECT_EQ(BandNumbers(BandLog()).size(), 0u);
    std::set<std::wstring> bands;
    for (const auto& line : BandLog()) {
        if (line.find(L"BeforeNavigate2") != std::wstring::npos)
            bands.insert(line.substr(0, line.find(L':')));
    }
    EXPECT_EQ(bands.size(), 1u);

    ASSERT_TRUE(CloseAllBrowsers(10000));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(BandObjects(), 0);
}

TEST_F(PopupTest, RunInBrowserRefusesAWindowThatIsNoBrowser) {
    // The desktop window is not a browser frame, so RunInBrowser returns false.
    EXPECT_FALSE(RunInBrowser(GetDesktopWindow(), [](BrowserWindow&) {}));
}

}  // namespace

}  // namespace velmora::browser::test
