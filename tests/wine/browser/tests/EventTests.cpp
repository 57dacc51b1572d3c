// The browser's events as a band receives them through the connection point, and the browser services a
// band uses: Navigate2, StatusText, LocationURL, HWND, Document.
#include "BrowserFixture.h"

namespace velmora::browser::test {

namespace {

using Calls = std::vector<std::wstring>;

// Fixture whose helper filters the band log down to navigation events.
class EventTest : public BrowserTest {
  protected:
    // The navigation events of the test band since the log was cleared.
    static Calls NavigationEvents() {
        Calls events;
        for (const auto& line : BandLog()) {
            // Strips the "<band>:" prefix, so "2:DocumentComplete(u)" becomes
            // "DocumentComplete(u)". A line with no colon is kept whole, because npos + 1 wraps to
            // 0. Lines from every band are merged.
            const std::wstring call = line.substr(line.find(L':') + 1);
            // rfind(x, 0) == 0 is a prefix test, so argument text after the event name does not
            // affect the match.
            if (call.rfind(L"BeforeNavigate2", 0) == 0 || call.rfind(L"DocumentComplete", 0) == 0) {
                events.push_back(call);
            }
        }
        return events;
    }
};

// Pages opened by bare name resolve against this site, as the LocationURL read of "banners.htm"
// shows.
constexpr wchar_t kSite[] = L"http://www.velmora-demo.example/";

TEST_F(EventTest, ATopLevelNavigationFiresBeforeNavigate2ThenDocumentComplete) {
    BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    // Clearing after Open drops the events of the first page, leaving only this navigation.
    ClearBandLog();
    const std::wstring url = std::wstring(kSite) + L"banners.htm";
    ASSERT_TRUE(window->NavigateAndWait(url));
    // The banner page's inline frame navigates inside the page's load.
    const std::wstring frame = std::wstring(kSite) + L"ad-frame.htm";
    // The frame's navigation nests inside the page's. Its BeforeNavigate2 carries the frame name
    // "adframe", and its DocumentComplete comes before the page's.
    const Calls expected{L"BeforeNavigate2(" + url + L")", L"BeforeNavigate2(" + frame + L", adframe)",
                         L"DocumentComplete(" + frame + L")", L"DocumentComplete(" + url + L")"};
    EXPECT_EQ(NavigationEvents(), expected);
    EXPECT_EQ(window->LocationUrl(), url);
    // The caption is the page title followed by " - Microsoft Internet Explorer".
    EXPECT_EQ(WindowText(window->Frame()), L"Daily News with Banners - Microsoft Internet Explorer");
}

TEST_F(EventTest, ANavigationStartedThroughNavigate2IsReportedWithItsUrlOnly) {
    BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    ComPtr<IWebBrowser2> browser = window->Browser();
    ClearBandLog();
    VARIANT url;
    VariantInit(&url);
    V_VT(&url) = VT_BSTR;
    V_BSTR(&url) = SysAllocString(L"http://www.velmora-demo.example/frames.htm?q=a+b%26c");
    VARIANT empty;
    VariantInit(&empty);
    // Four VT_EMPTY arguments stand for no flags, no target, no post data and no headers.
    ASSERT_EQ(browser->Navigate2(&url, &empty, &empty, &empty, &empty), S_OK);
    // BeforeNavigate2 comes at once; the document when the message loop runs.
    EXPECT_EQ(NavigationEvents(),
              Calls{L"BeforeNavigate2(http://www.velmora-demo.example/frames.htm?q=a+b%26c)"});
    // Waits up to 5000 ms while pumping messages, until two documents have completed.
    PumpBrowserUntil([&] { return window->DocumentsCompleted() == 2; }, 5000);
    const Calls events = NavigationEvents();
    // The four events are the page's BeforeNavigate2, the "news" frame's BeforeNavigate2, the
    // frame's DocumentComplete and the page's DocumentComplete. The "+" and "%26" in the query are
    // reported unchanged.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1], L"BeforeNavigate2(http://www.velmora-demo.example/news-frame.htm, news)");
    EXPECT_EQ(events[3], L"DocumentComplete(http://www.velmora-demo.example/frames.htm?q=a+b%26c)");
    VariantClear(&url);
}

TEST_F(EventTest, AScriptAddressIsReportedAndLeavesThePageAsItIs) {
    BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    ClearBandLog();
    // A javascript: address fires only BeforeNavigate2. NavigateAndWait still reports success, and
    // the location stays on index.htm.
    EXPECT_TRUE(window->NavigateAndWait(L"javascript:void(0)"));
    EXPECT_EQ(NavigationEvents(), Calls{L"BeforeNavigate2(javascript:void(0))"});
    EXPECT_EQ(window->LocationUrl(), std::wstring(kSite) + L"index.htm");
}

TEST_F(EventTest, AnUnknownPageStillCompletesAsAnErrorPage) {
    BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->NavigateAndWait(L"http://www.search.example/search?q=velmora"));
    // An unreachable host still completes with the error page's title, while the location keeps
    // the requested URL.
    EXPECT_EQ(window->Title(), L"The page cannot be displayed");
    EXPECT_EQ(window->LocationUrl(), L"http://www.search.example/search?q=velmora");
}

// What the toolbar reads and writes through the browser object, late-bound as it binds.
TEST_F(EventTest, TheBrowserObjectAnswersByNameThroughTheRegisteredTypeLibrary) {
    BrowserWindow* window = Open(L"banners.htm");
    ASSERT_NE(window, nullptr);
    ComPtr<IDispatch> browser;
    // Asks the browser object for IDispatch so that every later call goes through names.
    ASSERT_EQ(window->Browser().As(&browser), S_OK);

    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"Velmora Popup Killer started");
    ASSERT_EQ(PutProperty(browser.Get(), L"StatusText", text), S_OK);
    VariantClear(&text);
    // A StatusText written by name shows in the frame's status bar and reads back unchanged.
    EXPECT_EQ(StatusBarText(window->StatusBar()), L"Velmora Popup Killer started");
    ASSERT_EQ(GetProperty(browser.Get(), L"StatusText", text), S_OK);
    EXPECT_EQ(TextOf(text), L"Velmora Popup Killer started");
    VariantClear(&text);

    VARIANT value;
    ASSERT_EQ(GetProperty(browser.Get(), L"LocationURL", value), S_OK);
    EXPECT_EQ(TextOf(value), std::wstring(kSite) + L"banners.htm");
    VariantClear(&value);
    SHANDLE_PTR frame = 0;
    // get_HWND returns the frame window as an SHANDLE_PTR, which is cast back to compare it.
    ASSERT_EQ(window->Browser()->get_HWND(&frame), S_OK);
    EXPECT_EQ(reinterpret_cast<HWND>(frame), window->Frame());
    ComPtr<IDispatch> document = ObjectProperty(browser.Get(), L"Document");
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(GetProperty(document.Get(), L"title", value), S_OK);
    // The document's own title has no browser-name suffix, unlike the caption.
    EXPECT_EQ(TextOf(value), L"Daily News with Banners");
    VariantClear(&value);
}

TEST_F(EventTest, AClosedWindowsBrowserObjectAnswersWithoutHarm) {
    BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    ComPtr<IWebBrowser2> browser = window->Browser();
    window->Close();
    BSTR text = SysAllocString(L"late");
    EXPECT_EQ(browser->put_StatusText(text), E_FAIL);
    SysFreeString(text);
    // The pointer is seeded with 1 so the test can see get_Document write null even though it
    // fails.
    IDispatch* document = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(browser->get_Document(&document), E_FAIL);
    EXPECT_EQ(document, nullptr);
}

}  // namespace

}  // namespace velmora::browser::test
