// The real Osprybar.dll in the demonstration browser, with the real engine and the stand-in
// configuration manager: what a user sees and what the other programs read.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <memory>
#include <optional>
#include <string>

#include "BrowserHost.h"
#include "StoreText.h"
#include "ToolbarHarness.h"

namespace velmora::toolbartest {
namespace {

using Microsoft::WRL::ComPtr;
using winetest::ReadStoreText;
using winetest::ScopedStoreText;

const char kTop[] = "Software\\Velmora\\";
const char kSettings[] = "Software\\Velmora\\Settings";
const char kBanners[] = "Software\\Velmora\\Banners";
const char kSearch[] = "Software\\Velmora\\Search";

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
    browser::BrowserWindow* Open(const std::wstring& url, const std::wstring& pages = {}) {
        browser::HostOptions options;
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

    HiddenProgId noManager(L"Osprycon.ConfigControl");
    const int boxes = CountMessageBoxes(L"", [&] {
        ClickButton(controls, kIdConfig);
        OpenMenu(controls, kIdConfig, {VK_UP, VK_RETURN});
    });
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(StandinLog().size(), 2u);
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

}  // namespace
}  // namespace velmora::toolbartest
