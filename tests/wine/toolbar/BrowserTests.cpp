// The real Osprybar.dll in the demonstration browser, with the real engine and the stand-in
// configuration manager: what a user sees and what the other programs read.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Automation.h"
#include "BrowserHost.h"
#include "EngineClient.h"
#include "Programs.h"
#include "StoreText.h"
#include "ToolbarHarness.h"
#include "shared/win32/Handles.h"
#include "shared/win32/WideText.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::toolbartest {
namespace {

using Microsoft::WRL::ComPtr;
using winetest::ReadStoreText;
using winetest::ScopedStoreText;

const char kTop[] = "Software\\Velmora\\";
const char kSettings[] = "Software\\Velmora\\Settings";
const char kBanners[] = "Software\\Velmora\\Banners";
const char kSearch[] = "Software\\Velmora\\Search";
const char kExclude[] = "Software\\Velmora\\Exclude";

std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One browser window with the band, on this thread, and the store as the test sets it.
class BrowserTest : public ::testing::Test {
  protected:
    void SetStore(const char* key, const char* name, std::optional<const char*> value) {
        store_.push_back(std::make_unique<ScopedStoreText>(
            key, name, value ? std::optional<std::string_view>(*value) : std::nullopt));
    }
    void UseEngines1And3() {
        SetStore(kSearch, "1Use", "True");
        SetStore(kSearch, "1Name", "Alpha");
        SetStore(kSearch, "1URL", "http://alpha.example/?q=");
        SetStore(kSearch, "2Use", "False");
        SetStore(kSearch, "2Name", "Beta");
        SetStore(kSearch, "2URL", "http://beta.example/?q=");
        SetStore(kSearch, "3Use", "True");
        SetStore(kSearch, "3Name", "Gamma");
        SetStore(kSearch, "3URL", "http://gamma.example/s?k=");
        SetStore(kSearch, "4Use", std::nullopt);
        SetStore(kSearch, "LastSearchIndex", std::nullopt);
        for (const char* name : {"LastSearch0", "LastSearch1", "LastSearch2"})
            SetStore(kSearch, name, std::nullopt);
    }
    browser::BrowserWindow* Open(const std::wstring& url, const std::wstring& pages = {},
                                 browser::HostOptions options = {}) {
        options.pagesFolder = pages;
        browser::BrowserWindow* window = browser::OpenBrowser(options, url);
        if (window != nullptr) windows_.push_back(window->Frame());
        return window;
    }
    void TearDown() override {
        browser::CloseAllBrowsers();
        browser::PumpBrowserFor(100);
        store_.clear();
    }

    std::vector<std::unique_ptr<ScopedStoreText>> store_;
    std::vector<HWND> windows_;

    void SetUp() override {
        SetStore(kSettings, "Startup", "Manual");
        SetStore(kSettings, "chkStopPop", "False");
        SetStore(kSettings, "chkStopAds", "False");
        SetStore(kSettings, "txtPause", "400");
    }
};

TEST_F(BrowserTest, EveryNavigationIsRecordedUntilTheBandIsClosed) {
    const std::wstring pages =
        WritePages(L"lasturl",
                   {{L"top.htm",
                     "<html><head><title>Top</title></head><body><p>top</p>"
                     "<iframe src=\"inner.htm\" width=\"300\" height=\"100\"></iframe></body></html>"},
                    {L"inner.htm", "<html><head><title>Inner</title></head><body><p>inner</p></body></html>"},
                    {L"after.htm", "<html><head><title>After</title></head><body></body></html>"}});
    browser::BrowserWindow* window = Open(L"", pages);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->BandResult(), S_OK);

    window->Navigate(L"top.htm");  // BeforeNavigate2 comes at once
    const std::string top = ReadStoreText(kTop, "Last_URL").value_or("");
    EXPECT_TRUE(EndsWith(std::wstring(top.begin(), top.end()), L"/top.htm")) << top;
    ASSERT_TRUE(WaitFor([&] { return window->DocumentsCompleted() >= 1; }));
    browser::PumpBrowserFor(200);
    const std::string afterFrame = ReadStoreText(kTop, "Last_URL").value_or("");
    EXPECT_NE(afterFrame.find("inner.htm"), std::string::npos) << afterFrame;  // the frame's navigation

    window->Navigate(L"javascript:void(0)");
    EXPECT_EQ(ReadStoreText(kTop, "Last_URL"), "javascript:void(0)");

    ComPtr<IDockingWindow> docking;
    ASSERT_EQ(window->Band().As(&docking), S_OK);
    EXPECT_EQ(docking->CloseDW(0), S_OK);
    window->NavigateAndWait(L"after.htm");
    EXPECT_EQ(ReadStoreText(kTop, "Last_URL"), "javascript:void(0)");
}

TEST_F(BrowserTest, BannerSizedTablesImagesAndInlineFramesAreHidden) {
    SetStore(kSettings, "chkStopAds", "True");
    SetStore(kBanners, "1Use", "True");
    SetStore(kBanners, "1Width", "468");
    SetStore(kBanners, "1Height", "60");
    SetStore(kBanners, "2Use", "true");  // lower case: not used
    SetStore(kBanners, "2Width", "120");
    SetStore(kBanners, "2Height", "90");
    SetStore(kBanners, "3Use", std::nullopt);
    SetStore(kBanners, "4Use", "True");  // after the gap: never read
    SetStore(kBanners, "4Width", "88");
    SetStore(kBanners, "4Height", "31");
    const std::wstring pages = WritePages(
        L"banners", {{L"ads.htm",
                      "<html><head><title>Ads</title></head><body>"
                      "<table width=\"468\" height=\"60\"><tr><td>ad table</td></tr></table>"
                      "<img src=\"ad.gif\" width=\"468\" height=\"60\">"
                      "<iframe src=\"frame.htm\" width=\"468\" height=\"60\"></iframe>"
                      "<table width=\"100%\" height=\"60\"><tr><td>wide</td></tr></table>"
                      "<img src=\"small.gif\" width=\"120\" height=\"90\">"
                      "<img src=\"button.gif\" width=\"88\" height=\"31\">"
                      "<img src=\"plain.gif\">"
                      "</body></html>"},
                     {L"frame.htm", "<html><head><title>Frame</title></head><body>frame</body></html>"}});
    browser::BrowserWindow* window = Open(L"", pages);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->NavigateAndWait(L"ads.htm"));
    browser::PumpBrowserFor(200);
    int tables = 0, images = 0, frames = 0;
    for (const browser::ElementView& e : window->Elements()) {
        if (e.tagName == L"TABLE") {
            EXPECT_EQ(e.visibility, tables++ == 0 ? L"hidden" : L"") << e.width;
        } else if (e.tagName == L"IMG") {
            EXPECT_EQ(e.visibility, images++ == 0 ? L"hidden" : L"") << e.text;
            if (e.visibility == L"hidden") {
                EXPECT_FALSE(e.drawn);
            }
        } else if (e.tagName == L"IFRAME") {
            ++frames;
            EXPECT_EQ(e.width, L"0");
            EXPECT_EQ(e.height, L"60");  // keeps its height
            EXPECT_EQ(e.visibility, L"");
        }
    }
    EXPECT_EQ(tables, 2);
    EXPECT_EQ(images, 4);
    EXPECT_EQ(frames, 1);
}

TEST_F(BrowserTest, LargePagesAreScannedAtTheHeadAndTheTailOnly) {
    SetStore(kSettings, "chkStopAds", "True");
    SetStore(kBanners, "1Use", "True");
    SetStore(kBanners, "1Width", "468");
    SetStore(kBanners, "1Height", "60");
    SetStore(kBanners, "2Use", std::nullopt);
    const std::string images = Repeat("<img src=\"b.gif\" width=\"468\" height=\"60\">", 396);
    const std::wstring pages = WritePages(
        L"large",
        {{L"many.htm", "<html><head><title>Many</title></head><body>" + images + "</body></html>"}});
    browser::BrowserWindow* window = Open(L"", pages);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->NavigateAndWait(L"many.htm"));
    browser::PumpBrowserFor(200);
    const std::vector<browser::ElementView> elements = window->Elements();
    ASSERT_EQ(elements.size(), 400u);  // HTML, HEAD, TITLE, BODY and the images
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].tagName != L"IMG") continue;
        const bool scanned = i <= 251 || i >= 326;
        EXPECT_EQ(elements[i].visibility == L"hidden", scanned) << i;
    }
}

TEST_F(BrowserTest, SearchesGoToTheChosenEngineWithTheQueryEncodedAndRememberAsTyped) {
    UseEngines1And3();
    // A browser thread of its own: the current engine is kept per thread, and a new one has none yet.
    HWND frame = browser::OpenBrowserOnThread(browser::HostOptions{}, L"index.htm");
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(browser::RunInBrowser(frame, [&](browser::BrowserWindow& window) {
        const BandControls controls = ControlsOf(window);
        ASSERT_NE(controls.edit, nullptr);
        EXPECT_EQ(Tooltip(controls, kIdSearch), L"Search the Web");

        FocusSearchBox(window, controls);
        SetSearchText(controls, L"a b&c");
        PressKey(controls, VK_RETURN);
        EXPECT_EQ(window.LocationUrl(), L"http://alpha.example/?q=a%20b%26c");
        EXPECT_EQ(ReadStoreText(kSearch, "LastSearchIndex"), "1");  // missing before: position 1
        EXPECT_EQ(ReadStoreText(kSearch, "LastSearch0"), "a b&c");

        const MenuSeen menu = OpenMenu(controls, kIdSearch, {VK_DOWN, VK_DOWN, VK_RETURN});
        ASSERT_TRUE(menu.opened);
        EXPECT_EQ(menu.texts, (std::vector<std::wstring>{L"Search Alpha", L"Search Gamma"}));
        EXPECT_EQ(menu.marked, (std::vector<bool>{true, false}));  // the current engine
        EXPECT_TRUE(WaitFor([&] { return window.LocationUrl() == L"http://gamma.example/s?k=a%20b%26c"; }));
        EXPECT_EQ(ReadStoreText(kSearch, "LastSearchIndex"), "2");
        EXPECT_EQ(Tooltip(controls, kIdSearch), L"Search Gamma");
        EXPECT_EQ(OpenMenu(controls, kIdSearch, {}).marked, (std::vector<bool>{false, true}));
        EXPECT_EQ(ReadStoreText(kSearch, "LastSearch1"), std::nullopt);  // the same query stays one entry
    }));
}

// Text beyond the code page (Western European in the prefix) is kept whole: the query goes out as UTF-8
// percent-encoding, the box and the history keep it as typed, and "Last_URL" holds the address as it is.
TEST_F(BrowserTest, TextOfEveryScriptIsSearchedRememberedAndRecordedWhole) {
    UseEngines1And3();
    HWND frame = browser::OpenBrowserOnThread(browser::HostOptions{}, L"index.htm");
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(browser::RunInBrowser(frame, [&](browser::BrowserWindow& window) {
        const BandControls controls = ControlsOf(window);
        ASSERT_NE(controls.edit, nullptr);
        const struct Case {
            std::wstring typed;
            std::string sent;
        } cases[] = {
            {L"Zürich 東京 Ж", "Z%C3%BCrich%20%E6%9D%B1%E4%BA%AC%20%D0%96"},
            {L"αθήνα", "%CE%B1%CE%B8%CE%AE%CE%BD%CE%B1"},
            {L"\U00010400 50%", "%F0%90%90%80%2050%25"},
        };
        for (const Case& c : cases) {
            const std::string typed = win32::ToUtf8(c.typed);
            SCOPED_TRACE(typed);
            const std::string address = "http://alpha.example/?q=" + c.sent;
            FocusSearchBox(window, controls);
            SetSearchText(controls, c.typed);
            PressKey(controls, VK_RETURN);
            EXPECT_EQ(win32::ToUtf8(window.LocationUrl()), address);
            EXPECT_EQ(ReadStoreText(kTop, "Last_URL"), address);
            EXPECT_EQ(ReadStoreText(kSearch, "LastSearch0"), typed);
            wchar_t entry[64] = {};
            ASSERT_NE(SendMessageW(controls.combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry)), CB_ERR);
            EXPECT_EQ(std::wstring(entry), c.typed);
        }
        window.Navigate(L"http://例え.テスト/Ж?\U00010400");
        EXPECT_EQ(ReadStoreText(kTop, "Last_URL"), "http://例え.テスト/Ж?𐐀");
    }));
}

TEST_F(BrowserTest, KeysAndFocusThroughTheRealEditField) {
    UseEngines1And3();
    browser::BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    const BandControls controls = ControlsOf(*window);
    ComPtr<IInputObject> input;
    ASSERT_EQ(window->Band().As(&input), S_OK);
    EXPECT_EQ(input->HasFocusIO(), S_FALSE);

    FocusSearchBox(*window, controls);
    EXPECT_TRUE(window->BandHasFocus());
    EXPECT_EQ(input->HasFocusIO(), S_OK);

    const std::wstring start = window->LocationUrl();
    SetSearchText(controls, L"abcdef");
    SendMessageW(controls.edit, EM_SETSEL, 3, 3);
    PressKey(controls, VK_BACK);
    wchar_t text[64] = {};
    GetWindowTextW(controls.edit, text, 64);
    EXPECT_STREQ(text, L"abdef");
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(controls.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                 reinterpret_cast<LPARAM>(&selEnd));
    EXPECT_EQ(selStart, 2u);
    EXPECT_EQ(selEnd, 2u);
    EXPECT_EQ(window->StatusText(), L"3");

    SendMessageW(controls.edit, EM_SETSEL, 0, 0);
    PressKey(controls, VK_BACK);  // at the start: nothing deleted, and the browser does not go back
    GetWindowTextW(controls.edit, text, 64);
    EXPECT_STREQ(text, L"abdef");
    EXPECT_EQ(window->LocationUrl(), start);

    SendMessageW(controls.edit, EM_SETSEL, 1, 3);
    PressKey(controls, VK_BACK);
    GetWindowTextW(controls.edit, text, 64);
    EXPECT_STREQ(text, L"aef");

    // Beyond the code page: the character before the caret goes whole, a pair of UTF-16 units included,
    // and the caret and the status count as the user does.
    SetSearchText(controls, L"Zü\U00010400b");
    SendMessageW(controls.edit, EM_SETSEL, 4, 4);  // after the character beyond the BMP
    PressKey(controls, VK_BACK);
    GetWindowTextW(controls.edit, text, 64);
    EXPECT_STREQ(text, L"Züb");
    SendMessageW(controls.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                 reinterpret_cast<LPARAM>(&selEnd));
    EXPECT_EQ(selStart, 2u);
    EXPECT_EQ(selEnd, 2u);
    EXPECT_EQ(window->StatusText(), L"3");

    SetFocus(window->PageArea());
    browser::PumpBrowserFor(50);
    EXPECT_FALSE(window->BandHasFocus());
    EXPECT_EQ(input->HasFocusIO(), S_FALSE);
}

TEST_F(BrowserTest, TheEngineLinkShowsAndDrivesTheEnginesState) {
    browser::BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    const BandControls controls = ControlsOf(*window);
    ASSERT_NE(controls.toolbar, nullptr);
    EXPECT_FALSE(PauseEnabled(controls));  // the engine starts stopped here
    EXPECT_EQ(Tooltip(controls, kIdPause), L"Popup Killer Stopped");
    EXPECT_EQ(Tooltip(controls, kIdConfig), L"Configure Velmora");

    MenuSeen menu = OpenMenu(controls, kIdConfig, {VK_DOWN, VK_DOWN, VK_RETURN});  // "Hide Popups"
    ASSERT_TRUE(menu.opened);
    EXPECT_EQ(menu.texts, (std::vector<std::wstring>{L"Hide Banners", L"Hide Popups", L"", L"Settings", L"",
                                                     L"Online Help", L"About Velmora"}));
    EXPECT_EQ(menu.marked, std::vector<bool>(7, false));
    EXPECT_TRUE(PauseEnabled(controls));
    EXPECT_EQ(Tooltip(controls, kIdPause), L"Pause Popup Killer");
    EXPECT_EQ(window->StatusText(), L"Velmora Popup Killer started");

    menu = OpenMenu(controls, kIdConfig, {VK_DOWN, VK_RETURN});  // "Hide Banners"
    EXPECT_EQ(menu.marked, (std::vector<bool>{false, true, false, false, false, false, false}));
    EXPECT_EQ(ReadStoreText(kSettings, "chkStopAds"), "True");
    menu = OpenMenu(controls, kIdConfig, {});
    EXPECT_EQ(menu.marked, (std::vector<bool>{true, true, false, false, false, false, false}));

    ClickButton(controls, kIdPause);
    EXPECT_FALSE(PauseEnabled(controls));
    EXPECT_EQ(window->StatusText(), L"Velmora Popup Killer paused");
    EXPECT_EQ(Tooltip(controls, kIdPause), L"Pause Popup Killer");
    EXPECT_TRUE(WaitFor([&] { return PauseEnabled(controls); }, 3000));  // the display's timer ends it

    browser::PumpBrowserFor(500);  // the engine's own pause ends as well
    OpenMenu(controls, kIdConfig, {VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_FALSE(PauseEnabled(controls));
    EXPECT_EQ(Tooltip(controls, kIdPause), L"Popup Killer Stopped");
    EXPECT_EQ(window->StatusText(), L"Velmora Popup Killer stopped");
}

// The engine's Killed events as a client of the engine receives them.
struct KilledEvents {
    struct Killed {
        LONG hwnd;
        std::wstring caption;
    };
    std::vector<Killed> seen;
    winetest::EngineClient::EventHandler Recorder() {
        return [this](DISPID event, const DISPPARAMS& params) {
            // Arguments in reverse order: strCaption, hwnd.
            if (event != winetest::kEventKilled || params.cArgs != 2) return;
            const VARIANT& caption = params.rgvarg[0];
            const VARIANT& hwnd = params.rgvarg[1];
            seen.push_back({V_VT(&hwnd) == VT_I4 ? V_I4(&hwnd) : -1,
                            V_VT(&caption) == VT_BSTR && V_BSTR(&caption) ? V_BSTR(&caption) : L"?"});
        };
    }
};

// The popups' frames as they open and close, told on their own threads (which outlive a test body).
struct PopupFrames {
    std::mutex lock;
    std::vector<HWND> opened;
    std::set<HWND> gone;

    // Browser options whose windows report to frames.
    static browser::HostOptions Observing(const std::shared_ptr<PopupFrames>& frames) {
        browser::HostOptions options;
        options.frameObserver = [frames](HWND frame, const std::wstring&, bool isOpen) {
            std::lock_guard<std::mutex> hold(frames->lock);
            if (isOpen) {
                frames->opened.push_back(frame);
            } else {
                frames->gone.insert(frame);
            }
        };
        return options;
    }
    // Whether the index-th frame opened has gone.
    bool IsGone(size_t index) {
        std::lock_guard<std::mutex> hold(lock);
        return index < opened.size() && gone.count(opened[index]) == 1;
    }
};

// A page that opens one window by script as it loads (NewWindow2 and NewWindow3 come first).
std::string OpenerPage(const char* popupUrl) {
    return std::string("<html><head><title>Opener</title></head><body><p>opener</p><script>window.open(\"") +
           popupUrl + "\")</script></body></html>";
}

// The band makes its controls (with the stored search history) once the browser is idle after showing the
// window, once, and they show the engine's state, also when the engine was asked before they existed (a
// page's new window came first).
TEST_F(BrowserTest, TheControlsComeOnceTheBrowserIsIdleAndShowTheEnginesState) {
    UseEngines1And3();
    SetStore(kSearch, "LastSearch0", "older");
    const std::wstring pages = WritePages(
        L"controls", {{L"opener.htm", OpenerPage("popup.htm")},
                      {L"popup.htm", "<html><head><title>Popup</title></head><body></body></html>"}});
    auto historyOf = [](HWND combo) {
        std::vector<std::wstring> items;
        const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t text[64] = {};
            if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 64)
                SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.emplace_back(text);
        }
        return items;
    };
    for (const bool askedFirst : {false, true}) {
        SCOPED_TRACE(askedFirst ? "a new window first" : "idle first");
        browser::BrowserWindow* window = Open(L"", pages);  // no page: nothing has let messages run yet
        ASSERT_NE(window, nullptr);
        const HWND band = window->BandWindow();
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(FindWindowExW(band, nullptr, TOOLBARCLASSNAMEW, nullptr), nullptr);
        EXPECT_EQ(FindWindowExW(band, nullptr, WC_COMBOBOXW, nullptr), nullptr);
        // The page's load is queued ahead of the idle moment; its new window asks the engine.
        if (askedFirst) window->Navigate(L"opener.htm");
        const BandControls controls = ControlsOf(*window);
        ASSERT_NE(controls.toolbar, nullptr);
        ASSERT_NE(controls.combo, nullptr);
        EXPECT_EQ(historyOf(controls.combo), std::vector<std::wstring>{L"older"});
        EXPECT_FALSE(PauseEnabled(controls));  // the engine starts stopped here
        EXPECT_EQ(Tooltip(controls, kIdPause), L"Popup Killer Stopped");
        browser::PumpBrowserFor(100);  // nothing is made twice
        EXPECT_EQ(historyOf(controls.combo), std::vector<std::wstring>{L"older"});
        EXPECT_EQ(FindWindowExW(band, controls.combo, WC_COMBOBOXW, nullptr), nullptr);
        EXPECT_EQ(FindWindowExW(band, controls.toolbar, TOOLBARCLASSNAMEW, nullptr), nullptr);
        browser::CloseAllBrowsers();
    }
}

// A window the browser announces through NewWindow3 is cancelled exactly when the engine would close it:
// started, and its URL on no excluded site. The engine logs it and reports it through Killed with no
// window; stopped, paused (the toolbar's own button) or out of reach, the window opens.
TEST_F(BrowserTest, NewWindowsAreCancelledBeforeTheyOpenExactlyWhenTheEngineWouldCloseThem) {
    SetStore(kExclude, "0", "http://safe.example/");
    SetStore(kExclude, "1", std::nullopt);
    SetStore(kSettings, "txtPause", "5000");
    const std::wstring pages =
        WritePages(L"newwindow", {{L"ad.htm", OpenerPage("http://ads.example/win.htm")},
                                  {L"safe.htm", OpenerPage("http://SAFE.example/w")}});
    std::vector<std::pair<std::wstring, bool>> asked;
    browser::HostOptions options;
    options.popupObserver = [&](const std::wstring& url, bool created) { asked.emplace_back(url, created); };
    browser::BrowserWindow* window = Open(L"", pages, options);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->BandResult(), S_OK);
    KilledEvents killed;
    winetest::EngineClient engine(killed.Recorder());
    ASSERT_HRESULT_SUCCEEDED(engine.Connect(window->Frame(), winetest::kOtherClient));
    ASSERT_HRESULT_SUCCEEDED(engine.Call(L"Reset"));  // the exclusions and the pause of this test
    const std::wstring logFile = engine.TextProperty(L"LogFileName");
    const std::string logBefore = winetest::ReadSharedFile(logFile).value_or("");
    auto opens = [&](const wchar_t* page) {
        asked.clear();
        EXPECT_TRUE(window->NavigateAndWait(page));
        browser::PumpBrowserFor(50);
        EXPECT_EQ(asked.size(), 1u) << "one window asked for by " << std::string(page, page + wcslen(page));
        return !asked.empty() && asked.back().second;
    };

    EXPECT_TRUE(opens(L"ad.htm")) << "stopped";
    ASSERT_HRESULT_SUCCEEDED(engine.Call(L"StartKiller"));
    EXPECT_FALSE(opens(L"ad.htm")) << "started";
    ASSERT_EQ(killed.seen.size(), 1u);
    EXPECT_EQ(killed.seen[0].hwnd, 0);
    EXPECT_EQ(killed.seen[0].caption, L"http://ads.example/win.htm");
    EXPECT_TRUE(opens(L"safe.htm")) << "excluded site";

    const BandControls controls = ControlsOf(*window);
    ClickButton(controls, kIdPause);
    EXPECT_EQ(engine.LongProperty(L"CurrentStatus", 0), winetest::kStatusPaused);
    EXPECT_TRUE(opens(L"ad.htm")) << "paused by the toolbar's button";
    ASSERT_HRESULT_SUCCEEDED(engine.Call(L"StopKiller"));
    EXPECT_TRUE(opens(L"ad.htm")) << "stopped again";

    EXPECT_EQ(killed.seen.size(), 1u);
    EXPECT_EQ(winetest::ReadSharedFile(logFile).value_or(""), logBefore + "http://ads.example/win.htm\r\n");

    // Out of reach, the toolbar lets the window open without a word, and the watcher closes it.
    ASSERT_HRESULT_SUCCEEDED(engine.Call(L"StartKiller"));
    const std::vector<HWND> before = browser::BrowserFrames();
    {
        HiddenProgId noEngine(L"Ospry.PopupController");
        const int boxes =
            CountMessageBoxes(L"", [&] { EXPECT_TRUE(opens(L"ad.htm")) << "engine out of reach"; });
        // The one box is the new window's own toolbar, which cannot reach the engine either as it starts.
        EXPECT_EQ(boxes, 1);
    }
    // The watcher may close it while its toolbar's box is still up: the window is known by the engine's
    // event, not looked for afterwards.
    ASSERT_TRUE(WaitFor([&] { return killed.seen.size() == 2; }, 10000)) << "the watcher did not close it";
    const HWND popup = reinterpret_cast<HWND>(static_cast<intptr_t>(killed.seen[1].hwnd));
    EXPECT_NE(popup, nullptr);
    EXPECT_EQ(std::find(before.begin(), before.end(), popup), before.end()) << "not the new window";
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(popup); }, 10000));
    engine.Release();
}

// What the user asked for opens: "Open in New Window" and a middle click on a link, a link in a new tab, a
// window replayed from the browser's notice, the override key held; an HTML dialog and a help window too.
// None is blocked at open; a new window stays (the watcher spares it); the page's own window right after
// is still blocked. (The demonstration browser has no tabs, dialogs or help windows: it opens those as
// frames too, which the watcher then judges, as it would any frame; what matters here is the answer.)
TEST_F(BrowserTest, WindowsTheUserAskedForAreNeverBlockedAndANewOneStays) {
    SetStore(kExclude, "0", std::nullopt);
    const std::wstring pages = WritePages(
        L"userwindows",
        {{L"links.htm", "<html><head><title>Links</title></head><body>"
                        "<a href=\"http://news.example/middle.htm\">A story</a></body></html>"}});
    browser::BrowserWindow* window = Open(L"links.htm", pages);
    ASSERT_NE(window, nullptr);
    KilledEvents killed;
    winetest::EngineClient engine(killed.Recorder());
    ASSERT_HRESULT_SUCCEEDED(engine.Connect(window->Frame(), winetest::kOtherClient));
    ASSERT_HRESULT_SUCCEEDED(engine.Call(L"Reset"));
    ASSERT_HRESULT_SUCCEEDED(engine.Call(L"StartKiller"));
    auto blockedAtOpen = [&](const std::wstring& url) {
        return std::any_of(killed.seen.begin(), killed.seen.end(),
                           [&](const KilledEvents::Killed& k) { return k.hwnd == 0 && k.caption == url; });
    };
    auto newFrame = [](const std::vector<HWND>& before) -> HWND {
        for (HWND frame : browser::BrowserFrames()) {
            if (std::find(before.begin(), before.end(), frame) == before.end()) return frame;
        }
        return nullptr;
    };
    // The watcher hears of each new frame at once and ticks every second: a second and a half is enough.
    auto stays = [&](HWND frame) {
        browser::PumpBrowserFor(1500);
        return frame != nullptr && IsWindow(frame);
    };

    struct Case {
        const char* name;
        DWORD flags;
        bool aFrameInIE;
    } cases[] = {
        {"Open in New Window", 0x82, true},   {"replayed from the notice", 0x102, true},
        {"override key", 0x8, true},          {"link in a new tab", 0x20082, false},
        {"HTML dialog", 0x20, false},         {"help window", 0x10, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring url = L"http://user.example/" + std::to_wstring(++n) + L".htm";
        const std::vector<HWND> before = browser::BrowserFrames();
        EXPECT_TRUE(window->OpenNewWindow(url, c.flags)) << "cancelled";
        const HWND frame = newFrame(before);
        if (c.aFrameInIE) {
            EXPECT_TRUE(stays(frame)) << "the watcher closed it";
        }
        EXPECT_FALSE(blockedAtOpen(url));
        if (frame != nullptr && IsWindow(frame)) PostMessageW(frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return frame == nullptr || !IsWindow(frame); }, 5000));
    }

    // A middle click on the page's link: the window opens and stays, and nothing is reported for it.
    std::vector<HWND> before = browser::BrowserFrames();
    RECT link{};
    for (const browser::ElementView& element : window->Elements()) {
        if (element.tagName == L"A") link = element.box;
    }
    const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
    PostMessageW(window->PageArea(), WM_MBUTTONDOWN, MK_MBUTTON, at);
    PostMessageW(window->PageArea(), WM_MBUTTONUP, 0, at);
    ASSERT_TRUE(WaitFor([&] { return newFrame(before) != nullptr; }, 5000)) << "no window for the middle click";
    const HWND story = newFrame(before);
    EXPECT_TRUE(stays(story));
    // (The frames of the cases above that the watcher closed may still be reported late: only this
    // window's own reports count.)
    const LONG storyHandle = static_cast<LONG>(reinterpret_cast<intptr_t>(story));
    EXPECT_TRUE(std::none_of(killed.seen.begin(), killed.seen.end(),
                             [&](const KilledEvents::Killed& k) { return k.hwnd == storyHandle; }));
    EXPECT_FALSE(blockedAtOpen(L"http://news.example/middle.htm"));

    // The page's script asks for its own window right after: blocked before it opens.
    before = browser::BrowserFrames();
    EXPECT_FALSE(window->OpenNewWindow(L"http://ads.example/after.htm", 0));
    EXPECT_TRUE(blockedAtOpen(L"http://ads.example/after.htm"));
    EXPECT_EQ(newFrame(before), nullptr);
    engine.Release();
}

// A page that opens two windows: both are blocked, and the band counts them and lists them, newest first,
// each with its two commands. "Always allow" adds the site through the engine and says so; the next window
// from that site opens. Each new page starts the count again; with none, the button is hidden.
TEST_F(BrowserTest, TheBandCountsAndListsTheBlockedWindowsAndAlwaysAllowsASite) {
    SetStore(kExclude, "0", "http://safe.example/");
    SetStore(kExclude, "1", std::nullopt);
    SetStore(kExclude, "2", std::nullopt);
    SetStore(kSettings, "txtPause", "5000");
    const std::string twoPopups =
        "<html><head><title>Two</title></head><body><p>two</p><script>window.open(\"http://ads.example/"
        "one.htm\");"
        "window.open(\"http://pop.example/win.htm?a=1&b=2\")</script></body></html>";
    const std::wstring pages = WritePages(
        L"blocked",
        {{L"two.htm", twoPopups}, {L"plain.htm", "<html><head><title>Plain</title></head></html>"}});
    std::vector<std::pair<std::wstring, bool>> asked;
    browser::HostOptions options;
    options.popupObserver = [&](const std::wstring& url, bool created) { asked.emplace_back(url, created); };
    browser::BrowserWindow* window = Open(L"plain.htm", pages, options);
    ASSERT_NE(window, nullptr);
    const BandControls controls = ControlsOf(*window);
    ASSERT_NE(controls.toolbar, nullptr);
    EXPECT_FALSE(ButtonShown(controls, kIdBlocked)) << "nothing blocked yet";
    KilledEvents killed;
    winetest::EngineClient engine(killed.Recorder());
    ASSERT_HRESULT_SUCCEEDED(engine.Connect(window->Frame(), winetest::kOtherClient));
    ASSERT_HRESULT_SUCCEEDED(engine.Call(L"Reset"));
    ASSERT_HRESULT_SUCCEEDED(engine.Call(L"StartKiller"));

    EXPECT_TRUE(window->NavigateAndWait(L"two.htm"));
    browser::PumpBrowserFor(100);
    using Asked = std::vector<std::pair<std::wstring, bool>>;
    EXPECT_EQ(asked, (Asked{{L"http://ads.example/one.htm", false},
                            {L"http://pop.example/win.htm?a=1&b=2", false}}));
    EXPECT_TRUE(ButtonShown(controls, kIdBlocked));
    EXPECT_EQ(ButtonText(controls, kIdBlocked), L"2");
    EXPECT_EQ(Tooltip(controls, kIdBlocked), L"Pop-ups Velmora blocked on this page");
    const MenuSeen seen = OpenMenu(controls, kIdBlocked, {});
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.texts, (std::vector<std::wstring>{L"http://pop.example/win.htm?a=1&&b=2",
                                                     L"http://ads.example/one.htm"}));
    ASSERT_EQ(seen.submenus.size(), 2u);
    EXPECT_EQ(seen.submenus[0], (std::vector<std::wstring>{
                                    L"Open this window", L"Always allow pop-ups from http://pop.example/"}));
    EXPECT_EQ(seen.submenus[1], (std::vector<std::wstring>{
                                    L"Open this window", L"Always allow pop-ups from http://ads.example/"}));
    EXPECT_EQ(ReadStoreText(kExclude, "1"), std::nullopt) << "opening the menu changes nothing";

    // By keyboard: the newest entry, its submenu, its second command.
    OpenMenu(controls, kIdBlocked, {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
    EXPECT_TRUE(WaitFor([&] { return ReadStoreText(kExclude, "1").has_value(); }, 5000));
    EXPECT_EQ(ReadStoreText(kExclude, "1"), "http://pop.example/");
    EXPECT_EQ(ReadStoreText(kExclude, "2"), std::nullopt);
    EXPECT_EQ(window->StatusText(), L"Velmora will always allow pop-ups from http://pop.example/");

    asked.clear();
    EXPECT_TRUE(window->NavigateAndWait(L"two.htm"));
    browser::PumpBrowserFor(100);
    EXPECT_EQ(asked,
              (Asked{{L"http://ads.example/one.htm", false}, {L"http://pop.example/win.htm?a=1&b=2", true}}));
    EXPECT_EQ(ButtonText(controls, kIdBlocked), L"1") << "counted again from the new page";
    EXPECT_TRUE(window->NavigateAndWait(L"plain.htm"));
    EXPECT_FALSE(ButtonShown(controls, kIdBlocked));
    engine.Release();
}

// "Open this window": the engine's one-time allowance, then the address in a new browser window that
// neither the toolbar nor the watcher closes. Needs the engine's AllowOnce.
TEST_F(BrowserTest, OpenThisWindowOpensTheBlockedAddressOnceAndItStays) {
    const std::string onePopup =
        "<html><head><title>One</title></head><body><script>window.open(\"http://ads.example/once.htm\")"
        "</script></body></html>";
    const std::wstring pages = WritePages(L"blocked-once", {{L"one.htm", onePopup}});
    std::vector<std::pair<std::wstring, bool>> asked;
    browser::HostOptions options;
    options.popupObserver = [&](const std::wstring& url, bool created) { asked.emplace_back(url, created); };
    browser::BrowserWindow* window = Open(L"", pages, options);
    ASSERT_NE(window, nullptr);
    const BandControls controls = ControlsOf(*window);
    KilledEvents killed;
    winetest::EngineClient engine(killed.Recorder());
    ASSERT_HRESULT_SUCCEEDED(engine.Connect(window->Frame(), winetest::kOtherClient));
    DISPID allowOnce = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(L"AllowOnce");
    if (FAILED(engine.Popup()->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &allowOnce))) {
        engine.Release();
        GTEST_SKIP() << "the engine has no AllowOnce yet";
    }
    ASSERT_HRESULT_SUCCEEDED(engine.Call(L"StartKiller"));
    EXPECT_TRUE(window->NavigateAndWait(L"one.htm"));
    browser::PumpBrowserFor(100);
    ASSERT_EQ(ButtonText(controls, kIdBlocked), L"1");
    const std::vector<HWND> before = browser::BrowserFrames();
    asked.clear();
    OpenMenu(controls, kIdBlocked, {VK_DOWN, VK_RIGHT, VK_RETURN});
    ASSERT_TRUE(WaitFor([&] { return !asked.empty(); }, 5000));
    EXPECT_EQ(asked[0], (std::pair<std::wstring, bool>{L"http://ads.example/once.htm", true}));
    HWND opened = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND frame : browser::BrowserFrames())
            if (std::find(before.begin(), before.end(), frame) == before.end()) opened = frame;
        return opened != nullptr;
    }));
    browser::PumpBrowserFor(1500);  // several of the watcher's ticks
    EXPECT_TRUE(IsWindow(opened)) << "the window the user opened was closed";
    EXPECT_EQ(killed.seen.size(), 1u) << "only the page's own window counts as closed";
    engine.Release();
}

// A window that comes without NewWindow3 (here: opened by another program's call) is still closed by the
// engine's watcher, and reported with its handle.
TEST_F(BrowserTest, AWindowOpenedWithoutTheEventIsStillClosedByTheWatcher) {
    browser::BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    KilledEvents killed;
    winetest::EngineClient engine(killed.Recorder());
    ASSERT_HRESULT_SUCCEEDED(engine.Connect(window->Frame(), winetest::kOtherClient));
    ASSERT_HRESULT_SUCCEEDED(engine.Call(L"StartKiller"));
    const HWND popup = browser::OpenBrowserOnThread(browser::HostOptions{}, L"http://ads.example/direct.htm");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(popup); }, 10000)) << "the watcher did not close it";
    ASSERT_TRUE(WaitFor([&] { return !killed.seen.empty(); }, 2000));
    EXPECT_EQ(killed.seen[0].hwnd, static_cast<LONG>(reinterpret_cast<intptr_t>(popup)));
    engine.Release();
}

// The toolbar keeps the engine's class object between operations. When that engine has ended meanwhile
// (here another client gives back the toolbar's place in its name, which ends it: the engine counts
// toolbars by their window), the next operation must start a new one, as creating by ProgID does, and show
// that engine's state.
TEST_F(BrowserTest, AnEngineThatEndedIsStartedAgainByTheNextOperation) {
    browser::BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    const BandControls controls = ControlsOf(*window);
    ASSERT_TRUE(OpenMenu(controls, kIdConfig, {VK_DOWN, VK_DOWN, VK_RETURN}).opened);  // "Hide Popups"
    ASSERT_TRUE(PauseEnabled(controls));
    {
        winetest::EngineClient ender;
        ASSERT_HRESULT_SUCCEEDED(ender.CreateController());
        ender.Release(winetest::HandleArg(controls.band), winetest::kToolbarClient);
    }
    ASSERT_TRUE(WaitFor([] { return winetest::ProcessIdsNamed(winetest::kEngineExe).empty(); }, 10000));
    SetStore(kSettings, "chkStopPop", "False");  // the next engine starts stopped

    OpenMenu(controls, kIdConfig, {});  // opening the menu refreshes the display from the engine
    EXPECT_FALSE(winetest::ProcessIdsNamed(winetest::kEngineExe).empty());
    EXPECT_FALSE(PauseEnabled(controls));
    EXPECT_EQ(Tooltip(controls, kIdPause), L"Popup Killer Stopped");
}

TEST_F(BrowserTest, WithoutTheEngineOneErrorBoxAndTheToolbarStillWorks) {
    UseEngines1And3();
    SetStore(kSearch, "LastSearchIndex", "1");
    HiddenProgId noEngine(L"Ospry.PopupController");
    browser::BrowserWindow* window = nullptr;
    const int boxes = CountMessageBoxes(L"InitializePopupKiller", [&] {
        window = Open(L"index.htm");
        if (window == nullptr) return;
        const BandControls controls = ControlsOf(*window);
        ClickButton(controls, kIdPause);
        OpenMenu(controls, kIdConfig, {VK_DOWN, VK_DOWN, VK_RETURN});
        FocusSearchBox(*window, controls);
        SetSearchText(controls, L"still");
        PressKey(controls, VK_RETURN);
    });
    EXPECT_EQ(boxes, 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->LocationUrl(), L"http://alpha.example/?q=still");
}

TEST_F(BrowserTest, TheConfigurationManagerIsOpenedAndItsAbsenceShowsNothing) {
    browser::BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    const BandControls controls = ControlsOf(*window);
    ClearStandinLog();
    ClickButton(controls, kIdConfig);
    OpenMenu(controls, kIdConfig, {VK_UP, VK_RETURN});  // "About Velmora", the last entry
    EXPECT_EQ(StandinLog(), (std::vector<std::string>{"ConfigInstance 1", "ConfigInstance 3"}));

    {
        HiddenProgId noManager(L"Osprycon.ConfigControl");
        const int boxes = CountMessageBoxes(L"", [&] {
            ClickButton(controls, kIdConfig);
            OpenMenu(controls, kIdConfig, {VK_UP, VK_RETURN});
        });
        EXPECT_EQ(boxes, 0);
        EXPECT_EQ(StandinLog().size(), 2u);
    }

    // The settings window goes again (its ReleaseConfig, as the engine ends it), and with it its hold on the
    // engine: the engine then ends with the browser window, and the next test starts without either.
    HRESULT hr = S_OK;
    const ComPtr<IDispatch> manager =
        com::CreateByProgId(L"Osprycon.ConfigControl", CLSCTX_LOCAL_SERVER, &hr);
    ASSERT_NE(manager, nullptr) << std::hex << hr;
    EXPECT_HRESULT_SUCCEEDED(
        com::InvokeByName(manager.Get(), L"ReleaseConfig", DISPATCH_METHOD, {}, nullptr, nullptr));
}

TEST_F(BrowserTest, ToolbarsOnOneThreadShareTheirStateAndAnotherThreadKeepsItsOwn) {
    UseEngines1And3();
    browser::BrowserWindow* first = Open(L"index.htm");
    browser::BrowserWindow* second = Open(L"index.htm");
    HWND other = browser::OpenBrowserOnThread(browser::HostOptions{}, L"index.htm");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(other, nullptr);

    // Choosing engine 2 in the first window makes it this thread's current engine.
    ASSERT_TRUE(OpenMenu(ControlsOf(*first), kIdSearch, {VK_DOWN, VK_DOWN, VK_RETURN}).opened);
    const BandControls controls = ControlsOf(*second);
    FocusSearchBox(*second, controls);
    SetSearchText(controls, L"shared");
    PressKey(controls, VK_RETURN);
    EXPECT_EQ(second->LocationUrl(), L"http://gamma.example/s?k=shared");

    std::wstring otherUrl;
    ASSERT_TRUE(browser::RunInBrowser(other, [&](browser::BrowserWindow& window) {
        const BandControls mine = ControlsOf(window);
        FocusSearchBox(window, mine);
        SetSearchText(mine, L"own");
        PressKey(mine, VK_RETURN);
        otherUrl = window.LocationUrl();
    }));
    EXPECT_EQ(otherUrl, L"http://alpha.example/?q=own");
}

// HKEY_CURRENT_USER of this process (the browser, and with it every toolbar it hosts) as a browser at low
// integrity sees it: the store's key is there and can be read, but refuses writes with "access denied".
// Wine runs no process at low integrity, and a key's security refuses every process of the user alike, the
// engine's included; RegOverridePredefKey maps HKEY_CURRENT_USER for this process only, so the engine, in a
// process of its own, still writes the real store.
class RefusingStoreView {
  public:
    RefusingStoreView() {
        Remove();  // what an interrupted run left
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora", 0, KEY_QUERY_VALUE, real_.Put());
        DWORD disposition = 0;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kViewPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, root_.Put(),
                            &disposition) != ERROR_SUCCESS ||
            RegCreateKeyExA(root_.Get(), "Software\\Velmora", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            store_.Put(), &disposition) != ERROR_SUCCESS) {
            return;
        }
        ready_ = SetDacl(store_.Get(), "D:(D;;KW;;;WD)(A;;KA;;;WD)") &&
                 RegOverridePredefKey(HKEY_CURRENT_USER, root_.Get()) == ERROR_SUCCESS;
    }
    ~RefusingStoreView() {
        if (ready_) RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        store_.Reset();
        root_.Reset();
        Remove();
    }
    RefusingStoreView(const RefusingStoreView&) = delete;
    RefusingStoreView& operator=(const RefusingStoreView&) = delete;

    // The view is in place and a write of the toolbar's kind is refused as a low-integrity one is.
    bool Refuses() {
        win32::UniqueHKey key;
        return ready_ && RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\", 0, nullptr, 0,
                                         KEY_SET_VALUE, nullptr, key.Put(), nullptr) == ERROR_ACCESS_DENIED;
    }
    // A value of the real store, as the engine sees it.
    std::optional<std::string> RealText(const char* name) const { return Text(real_.Get(), name); }
    // A value of the store this process sees.
    std::optional<std::string> ViewText(const char* name) const { return Text(store_.Get(), name); }

  private:
    static constexpr char kViewPath[] = "Software\\VelmoraTest\\LowIntegrityView";
    static constexpr char kViewStorePath[] = "Software\\VelmoraTest\\LowIntegrityView\\Software\\Velmora";

    static bool SetDacl(HKEY key, const char* sddl) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                                  nullptr))
            return false;
        const LONG set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
        LocalFree(descriptor);
        return set == ERROR_SUCCESS;
    }
    // The refusing key lets itself be deleted once its security allows everything again.
    static void Remove() {
        win32::UniqueHKey store;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kViewStorePath, 0, WRITE_DAC, store.Put()) == ERROR_SUCCESS)
            SetDacl(store.Get(), "D:(A;;KA;;;WD)");
        store.Reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, kViewPath);
    }
    static std::optional<std::string> Text(HKEY key, const char* name) {
        char text[1024] = {};
        DWORD size = sizeof(text) - 1;
        DWORD type = 0;
        if (key == nullptr || RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text),
                                               &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::string(text);
    }

    win32::UniqueHKey real_;
    win32::UniqueHKey root_;
    win32::UniqueHKey store_;
    bool ready_ = false;
};

// With its writes refused, the toolbar has the engine record each address: a popup of an excluded site is
// spared, and one of another site, untitled when its address was recorded, is still closed.
TEST_F(BrowserTest, WhenTheStoreRefusesTheToolbarTheEngineRecordsTheAddress) {
    const char kExcludedSite[] = "http://www.friendly.example/";
    SetStore(kExclude, "0", kExcludedSite);
    SetStore(kExclude, "1", std::nullopt);
    SetStore(kTop, "Last_URL", "http://stale.example/");
    SetStore(kSettings, "txtSpeed", "200");
    browser::BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    // The engine rereads the exclusions and its interval, and starts killing with this window known.
    winetest::EngineClient engine;
    ASSERT_EQ(engine.Connect(window->Frame(), winetest::kOtherClient), S_OK);
    ASSERT_EQ(engine.Call(L"Reset"), S_OK);
    ASSERT_EQ(engine.Call(L"StartKiller"), S_OK);

    auto frames = std::make_shared<PopupFrames>();
    const browser::HostOptions popups = PopupFrames::Observing(frames);
    auto isGone = [frames](size_t index) { return frames->IsGone(index); };
    {
        RefusingStoreView view;
        ASSERT_TRUE(view.Refuses());
        window->Navigate(L"http://www.friendly.example/index.htm");
        EXPECT_EQ(view.RealText("Last_URL"), "http://www.friendly.example/index.htm");
        EXPECT_FALSE(view.ViewText("Last_URL").has_value());  // the toolbar's own write was refused

        ASSERT_NE(browser::OpenBrowserOnThread(popups, L"http://www.friendly.example/offer.htm"), nullptr);
        EXPECT_EQ(view.RealText("Last_URL"), "http://www.friendly.example/offer.htm");
        EXPECT_FALSE(WaitFor([&] { return isGone(0); }, 2000)) << "the popup of the excluded site was closed";

        browser::OpenBrowserOnThread(popups, L"http://ads.example/offer.htm");
        EXPECT_TRUE(WaitFor([&] { return isGone(1); }, 5000)) << "the popup of another site was spared";
        EXPECT_EQ(view.RealText("Last_URL"), "http://ads.example/offer.htm");
    }
    EXPECT_FALSE(isGone(0));
    engine.Call(L"StopKiller");
    engine.Release();
}

// HKEY_CURRENT_USER of this process as Internet Explorer's Protected Mode serves it to an add-on: a copy
// of the store into which writes succeed (the browser's virtual store), mapped for this process only
// (RegOverridePredefKey), while the engine, in its own process, reads and writes the real store. Whatever
// the toolbar wrote would land in the copy's Software\Velmora and be served back to it from then on.
class RedirectedStoreView {
  public:
    RedirectedStoreView() {
        RegDeleteTreeA(HKEY_CURRENT_USER, kViewPath);  // what an interrupted run left
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora", 0, KEY_QUERY_VALUE, real_.Put());
        win32::UniqueHKey realStore;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kViewPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, root_.Put(),
                            nullptr) != ERROR_SUCCESS ||
            RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora", 0, KEY_READ, realStore.Put()) !=
                ERROR_SUCCESS ||
            RegCreateKeyExA(root_.Get(), "Software\\Velmora", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            store_.Put(), nullptr) != ERROR_SUCCESS ||
            RegCopyTreeA(realStore.Get(), nullptr, store_.Get()) != ERROR_SUCCESS) {
            return;
        }
        copied_ = Dump(store_.Get());
        ready_ = !copied_.empty() && RegOverridePredefKey(HKEY_CURRENT_USER, root_.Get()) == ERROR_SUCCESS;
    }
    ~RedirectedStoreView() {
        if (ready_) RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        store_.Reset();
        root_.Reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, kViewPath);
    }
    RedirectedStoreView(const RedirectedStoreView&) = delete;
    RedirectedStoreView& operator=(const RedirectedStoreView&) = delete;

    // In place, and a write of the toolbar's kind succeeds into the copy, as the virtual store takes it.
    bool Redirects() {
        win32::UniqueHKey key;
        if (!ready_ || RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VelmoraTestProbe", 0, nullptr, 0,
                                       KEY_SET_VALUE, nullptr, key.Put(), nullptr) != ERROR_SUCCESS)
            return false;
        key.Reset();
        return RegDeleteKeyA(root_.Get(), "Software\\VelmoraTestProbe") == ERROR_SUCCESS;
    }
    // A value of the real store, as the engine sees it.
    std::optional<std::string> RealText(const char* name) const { return Text(real_.Get(), "", name); }
    // The copy's Software\Velmora, every key and value, as it was copied.
    std::map<std::string, std::string> Copied() const { return copied_; }
    std::map<std::string, std::string> Now() const { return Dump(store_.Get()); }
    // A value of the search state in the part of the copy that IE's IEGetWriteableHKCU gives.
    std::optional<std::string> LowSearchText(const char* name) const {
        return Text(root_.Get(),
                    "Software\\Microsoft\\Internet Explorer\\LowRegistry\\Software\\Velmora\\Search", name);
    }

  private:
    static constexpr char kViewPath[] = "Software\\VelmoraTest\\RedirectedView";

    // "key\name" to data, for the key and every key below it.
    static std::map<std::string, std::string> Dump(HKEY key, const std::string& prefix = {}) {
        std::map<std::string, std::string> all;
        char name[256];
        BYTE data[4096];
        for (DWORD i = 0;; ++i) {
            DWORD nameSize = sizeof(name);
            DWORD dataSize = sizeof(data);
            if (RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, data, &dataSize) != ERROR_SUCCESS)
                break;
            all[prefix + "\\" + name] = std::string(reinterpret_cast<char*>(data), dataSize);
        }
        for (DWORD i = 0;; ++i) {
            DWORD nameSize = sizeof(name);
            if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            win32::UniqueHKey sub;
            const std::string subName = name;
            all[prefix + "\\" + subName + "\\"] = "";
            if (RegOpenKeyExA(key, subName.c_str(), 0, KEY_READ, sub.Put()) == ERROR_SUCCESS)
                all.merge(Dump(sub.Get(), prefix + "\\" + subName));
        }
        return all;
    }
    static std::optional<std::string> Text(HKEY root, const char* path, const char* name) {
        char text[1024] = {};
        DWORD size = sizeof(text) - 1;
        if (root == nullptr ||
            RegGetValueA(root, path, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::string(text);
    }

    win32::UniqueHKey real_;
    win32::UniqueHKey root_;
    win32::UniqueHKey store_;
    std::map<std::string, std::string> copied_;
    bool ready_ = false;
};

// Internet Explorer in Protected Mode while it lives: this process plays the browser, with the suite's
// stand-in ieframe.dll loaded (as IE 7 and later is ieframe.dll) and answering "protected" as told by this
// variable.
class ProtectedModeScope {
  public:
    ProtectedModeScope() : ieframe_(LoadLibraryW(L"ieframe.dll")) {
        SetEnvironmentVariableW(L"VELMORA_TEST_PROTECTED_MODE", L"1");
    }
    ~ProtectedModeScope() {
        SetEnvironmentVariableW(L"VELMORA_TEST_PROTECTED_MODE", nullptr);
        if (ieframe_ != nullptr) FreeLibrary(ieframe_);
    }
    ProtectedModeScope(const ProtectedModeScope&) = delete;
    ProtectedModeScope& operator=(const ProtectedModeScope&) = delete;

    // Whether the loaded ieframe.dll says so (the stand-in is in place; Wine's own has no such function).
    bool Answers() const {
        using Ask = HRESULT(WINAPI*)(BOOL*);
        const auto ask = ieframe_ == nullptr ? nullptr
                                             : reinterpret_cast<Ask>(reinterpret_cast<void*>(
                                                   GetProcAddress(ieframe_, "IEIsProtectedModeProcess")));
        BOOL isProtected = FALSE;
        return ask != nullptr && SUCCEEDED(ask(&isProtected)) && isProtected;
    }

  private:
    HMODULE ieframe_;
};

// The toolbar in Protected Mode, told by Internet Explorer's own function, with its writes redirected into
// a copy as Windows does: it writes nothing under the store's key, so it keeps reading the real settings;
// the engine records each address (a popup of an excluded site is spared, one of another site is closed);
// a window a page asks for is still blocked before it opens; the search history goes where IE lets the
// toolbar write.
TEST_F(BrowserTest, InProtectedModeTheToolbarWritesNothingToTheStoreAndTheEngineRecordsTheAddress) {
    const ProtectedModeScope protectedMode;
    if (!protectedMode.Answers()) GTEST_SKIP() << "the stand-in ieframe.dll is not in this prefix";
    const char kExcludedSite[] = "http://www.friendly.example/";
    SetStore(kExclude, "0", kExcludedSite);
    SetStore(kExclude, "1", std::nullopt);
    SetStore(kTop, "Last_URL", "http://stale.example/");
    SetStore(kSettings, "txtSpeed", "200");
    SetStore(kSettings, "txtPause", "5000");
    UseEngines1And3();
    SetStore(kSearch, "LastSearchIndex", "1");  // this thread's toolbars share the index of earlier tests
    const std::wstring pages =
        WritePages(L"protected", {{L"ad.htm", OpenerPage("http://ads.example/win.htm")}});

    RedirectedStoreView view;
    ASSERT_TRUE(view.Redirects());
    std::vector<std::pair<std::wstring, bool>> asked;
    browser::HostOptions options;
    options.popupObserver = [&](const std::wstring& url, bool created) { asked.emplace_back(url, created); };
    browser::BrowserWindow* window = Open(L"", pages, options);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->BandResult(), S_OK);
    winetest::EngineClient engine;
    ASSERT_EQ(engine.Connect(window->Frame(), winetest::kOtherClient), S_OK);
    ASSERT_EQ(engine.Call(L"Reset"), S_OK);
    ASSERT_EQ(engine.Call(L"StartKiller"), S_OK);

    // Block at open: the toolbar still asks the engine before the window exists.
    EXPECT_TRUE(window->NavigateAndWait(L"ad.htm"));
    browser::PumpBrowserFor(50);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].second) << "the window a page asked for was opened";
    EXPECT_EQ(view.RealText("Last_URL"), "http://www.velmora-demo.example/ad.htm");

    // The search state goes to the writable part IE gives, the store's search key is left alone.
    const BandControls controls = ControlsOf(*window);
    FocusSearchBox(*window, controls);
    SetSearchText(controls, L"low corner");
    PressKey(controls, VK_RETURN);
    EXPECT_EQ(window->LocationUrl(), L"http://alpha.example/?q=low%20corner");
    EXPECT_EQ(view.LowSearchText("LastSearch0"), "low corner");
    EXPECT_EQ(view.LowSearchText("LastSearchIndex"), "1");
    EXPECT_EQ(view.RealText("Last_URL"), "http://alpha.example/?q=low%20corner");

    auto frames = std::make_shared<PopupFrames>();
    const browser::HostOptions popups = PopupFrames::Observing(frames);
    auto isGone = [frames](size_t index) { return frames->IsGone(index); };
    window->Navigate(L"http://www.friendly.example/index.htm");
    EXPECT_EQ(view.RealText("Last_URL"), "http://www.friendly.example/index.htm");
    ASSERT_NE(browser::OpenBrowserOnThread(popups, L"http://www.friendly.example/offer.htm"), nullptr);
    EXPECT_EQ(view.RealText("Last_URL"), "http://www.friendly.example/offer.htm");
    EXPECT_FALSE(WaitFor([&] { return isGone(0); }, 2000)) << "the popup of the excluded site was closed";
    browser::OpenBrowserOnThread(popups, L"http://ads.example/offer.htm");
    EXPECT_TRUE(WaitFor([&] { return isGone(1); }, 5000)) << "the popup of another site was spared";
    EXPECT_EQ(view.RealText("Last_URL"), "http://ads.example/offer.htm");
    EXPECT_FALSE(isGone(0));

    // Not one value or key of the store's copy was written, by any of the toolbars.
    EXPECT_EQ(view.Now(), view.Copied());
    engine.Call(L"StopKiller");
    engine.Release();
}

}  // namespace
}  // namespace velmora::toolbartest
