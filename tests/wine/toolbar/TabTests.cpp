// The real Osprybar.dll in the demonstration browser as Internet Explorer 7 and 11 show it: tabs under one
// frame, one toolbar instance per tab, a page's ordinary window as a new tab. With the real engine and the
// stand-in configuration manager.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Automation.h"
#include "BrowserHost.h"
#include "EngineClient.h"
#include "Programs.h"
#include "StoreText.h"
#include "ToolbarHarness.h"

namespace velmora::toolbartest {
namespace {

using winetest::ScopedStoreText;
using Asked = std::vector<std::pair<std::wstring, bool>>;

const char kTabSettings[] = "Software\\Velmora\\Settings";
const char kTabExclude[] = "Software\\Velmora\\Exclude";
constexpr DWORD kStepMs = 10000;

std::string Page(const char* title, const std::string& body) {
    return std::string("<html><head><title>") + title + "</title></head><body>" + body + "</body></html>";
}

std::string OpensWindow(const char* url) {
    return std::string("<script>window.open(\"") + url + "\")</script>";
}

bool EngineRunning() {
    return !winetest::ProcessIdsNamed(winetest::kEngineExe).empty();
}

// Browser windows of the Internet Explorer version under test, on this thread; every test ends with its
// windows closed and the engine gone, so that the next one starts from nothing.
class TabTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        // Each case starts the engine afresh, as its start-up settings say.
        ASSERT_TRUE(WaitFor([] { return !EngineRunning(); }, kStepMs))
            << "an earlier test's engine still runs";
        SetStore(kTabSettings, "Startup", "Manual");
        SetStore(kTabSettings, "chkStopPop", "False");
        SetStore(kTabSettings, "chkStopAds", "False");
        SetStore(kTabSettings, "txtPause", "5000");
        SetStore(kTabExclude, "0", "http://safe.example/");
        SetStore(kTabExclude, "1", std::nullopt);
        pages_ = WritePages(
            L"tabs",
            {{L"plain.htm", Page("Plain", "<p>plain</p><a href=\"http://news.example/a.htm\">news</a>")},
             // The browser finds a page by its file name on any site: a window of a page's own name would
             // open that window again, tab after tab, once nothing blocks it.
             {L"one.htm", Page("One", OpensWindow("http://ads.example/ad.htm"))},
             {L"two.htm", Page("Two", OpensWindow("http://ads.example/two-a.htm") +
                                          OpensWindow("http://ads.example/two-b.htm"))},
             {L"safe.htm", Page("Safe", "<p>an excluded site's page</p>")},
             {L"offer.htm", Page("Offer", "<p>an offer</p>")},
             {L"ad.htm", Page("Ad", "<p>an advertisement</p>")}});
    }
    void TearDown() override {
        if (engine_) engine_->Release();
        engine_.reset();
        EXPECT_TRUE(browser::CloseAllBrowsers(kStepMs));
        // The engine ends with the last tab's toolbar; one left running would hold the next test up.
        EXPECT_TRUE(WaitFor([] { return !EngineRunning(); }, kStepMs)) << "the engine outlived every tab";
        store_.clear();
    }

    void SetStore(const char* key, const char* name, std::optional<const char*> value) {
        store_.push_back(std::make_unique<ScopedStoreText>(
            key, name, value ? std::optional<std::string_view>(*value) : std::nullopt));
    }
    browser::HostOptions Options() {
        browser::HostOptions options;
        options.ieVersion = GetParam();
        options.pagesFolder = pages_;
        options.popupObserver = [this](const std::wstring& url, bool created) {
            asked_.emplace_back(url, created);
        };
        return options;
    }
    browser::BrowserWindow* Open(const std::wstring& url) { return browser::OpenBrowser(Options(), url); }
    // A background tab beside window's, as a middle click opens it; null when none opened.
    static browser::BrowserWindow* AddTab(browser::BrowserWindow& window, const std::wstring& url) {
        const int before = window.TabCount();
        if (!window.OpenLink(url, browser::BrowserWindow::LinkGesture::MiddleClick)) return nullptr;
        if (window.TabCount() != before + 1) return nullptr;
        browser::BrowserWindow* tab = window.TabAt(before);
        WaitFor([tab] { return tab->DocumentsCompleted() > 0; });
        return tab;
    }
    // The tab's toolbar, brought to the front as a click on its tab does; its start-up ends there (a
    // toolbar starts once it is shown).
    static BandControls Show(browser::BrowserWindow& tab) {
        tab.SelectTab();
        return ControlsOf(tab);
    }
    // Another client of the engine, as the settings window is one, to drive and watch it.
    winetest::EngineClient& Engine(HWND window) {
        if (!engine_) {
            engine_ = std::make_unique<winetest::EngineClient>([this](DISPID event, const DISPPARAMS&) {
                if (event == winetest::kEventKilled) ++killed_;
            });
            EXPECT_HRESULT_SUCCEEDED(engine_->Connect(window, winetest::kOtherClient));
            EXPECT_HRESULT_SUCCEEDED(engine_->Call(L"Reset"));
        }
        return *engine_;
    }
    std::string EngineLog() {
        return winetest::ReadSharedFile(Engine(nullptr).TextProperty(L"LogFileName")).value_or("");
    }

    std::vector<std::unique_ptr<ScopedStoreText>> store_;
    std::wstring pages_;
    Asked asked_;
    std::unique_ptr<winetest::EngineClient> engine_;
    int killed_ = 0;
};

// Three tabs, each with its toolbar started; the user closes one. The engine counts what it serves: two
// toolbars still hold it, so it keeps blocking, and in "RunOnly" the configuration manager (with its tray
// icon) is not told to go. The closed tab's toolbar let go of what it held, and nothing more.
TEST_P(TabTest, ClosingOneOfThreeTabsKeepsBlockingAndTheConfigurationManager) {
    SetStore(kTabSettings, "Startup", "RunOnly");
    ClearStandinLog();
    browser::BrowserWindow* first = Open(L"plain.htm");
    ASSERT_NE(first, nullptr);
    browser::BrowserWindow* second = AddTab(*first, L"plain.htm");
    browser::BrowserWindow* third = AddTab(*first, L"plain.htm");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(browser::BrowserFrames().size(), 1u);
    for (browser::BrowserWindow* tab : {second, third, first}) ASSERT_NE(Show(*tab).toolbar, nullptr);
    ASSERT_TRUE(WaitFor([] { return StandinLog() == std::vector<std::string>{"ConfigInstance 2"}; }, kStepMs))
        << "the engine did not start the configuration manager: " << testing::PrintToString(StandinLog());
    ASSERT_HRESULT_SUCCEEDED(Engine(first->Frame()).Call(L"StartKiller"));

    second->Close();
    EXPECT_EQ(first->TabCount(), 2);
    browser::PumpBrowserFor(1500);  // the engine's recount after a release, and a watcher tick
    EXPECT_EQ(Engine(nullptr).LongProperty(L"CurrentStatus", 0), winetest::kStatusStarted)
        << "closing a tab stopped the killer";
    EXPECT_EQ(StandinLog(), std::vector<std::string>{"ConfigInstance 2"}) << "the manager was told to go";

    asked_.clear();
    EXPECT_TRUE(first->NavigateAndWait(L"one.htm"));
    browser::PumpBrowserFor(50);
    EXPECT_EQ(asked_, (Asked{{L"http://ads.example/ad.htm", false}})) << "blocking went on";
}

// A page's ordinary window opens as a new foreground tab in these versions: the browser announces it
// (NewWindow3) and the engine blocks it at open exactly as it blocks one opening as a frame: no tab is
// made, the engine logs it and raises Killed without a window, and the opener's toolbar counts it.
TEST_P(TabTest, APagesWindowOpeningAsATabIsBlockedAtOpenAndCountedOnItsTab) {
    browser::BrowserWindow* window = Open(L"plain.htm");
    ASSERT_NE(window, nullptr);
    const BandControls controls = Show(*window);
    ASSERT_NE(controls.toolbar, nullptr);
    ASSERT_HRESULT_SUCCEEDED(Engine(window->Frame()).Call(L"StartKiller"));
    const std::string logBefore = EngineLog();

    asked_.clear();
    EXPECT_TRUE(window->NavigateAndWait(L"one.htm"));
    browser::PumpBrowserFor(100);
    EXPECT_EQ(asked_, (Asked{{L"http://ads.example/ad.htm", false}}));
    EXPECT_EQ(window->TabCount(), 1);
    EXPECT_EQ(browser::BrowserFrames().size(), 1u);
    EXPECT_EQ(EngineLog(), logBefore + "http://ads.example/ad.htm\r\n");
    EXPECT_EQ(killed_, 1);
    EXPECT_EQ(ButtonText(controls, kIdBlocked), L"1");

    // Stopped, the page's window opens as the foreground tab it asked to be.
    ASSERT_HRESULT_SUCCEEDED(Engine(nullptr).Call(L"StopKiller"));
    asked_.clear();
    EXPECT_TRUE(window->NavigateAndWait(L"one.htm"));
    browser::PumpBrowserFor(100);
    EXPECT_EQ(asked_, (Asked{{L"http://ads.example/ad.htm", true}}));
    ASSERT_EQ(window->TabCount(), 2);
    EXPECT_TRUE(window->TabAt(1)->IsActiveTab());
    EXPECT_EQ(browser::BrowserFrames().size(), 1u);
}

// A middle click and a Ctrl+click open a link in a background tab the user asked for: never cancelled,
// logged or counted, even with the engine started and the link's site not excluded.
TEST_P(TabTest, AMiddleClickOrCtrlClickOpensABackgroundTabThatIsNeverBlocked) {
    browser::BrowserWindow* window = Open(L"plain.htm");
    ASSERT_NE(window, nullptr);
    const BandControls controls = Show(*window);
    ASSERT_NE(controls.toolbar, nullptr);
    ASSERT_HRESULT_SUCCEEDED(Engine(window->Frame()).Call(L"StartKiller"));
    const std::string logBefore = EngineLog();

    RECT link{};
    for (const browser::ElementView& element : window->Elements()) {
        if (element.tagName == L"A") link = element.box;
    }
    const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
    PostMessageW(window->PageArea(), WM_MBUTTONDOWN, MK_MBUTTON, at);
    PostMessageW(window->PageArea(), WM_MBUTTONUP, 0, at);
    ASSERT_TRUE(WaitFor([&] { return window->TabCount() == 2; })) << "the middle click opened no tab";
    PostMessageW(window->PageArea(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at);
    PostMessageW(window->PageArea(), WM_LBUTTONUP, MK_CONTROL, at);
    ASSERT_TRUE(WaitFor([&] { return window->TabCount() == 3; })) << "the Ctrl+click opened no tab";
    browser::PumpBrowserFor(1500);  // a watcher tick: tabs are no frames, nothing is closed either

    EXPECT_EQ(asked_, (Asked{{L"http://news.example/a.htm", true}, {L"http://news.example/a.htm", true}}));
    EXPECT_TRUE(window->IsActiveTab());
    EXPECT_EQ(window->TabCount(), 3);
    EXPECT_EQ(browser::BrowserFrames().size(), 1u);
    EXPECT_EQ(EngineLog(), logBefore);
    EXPECT_EQ(killed_, 0);
    EXPECT_FALSE(ButtonShown(controls, kIdBlocked));
}

// A new frame whose page has no title yet reads as the browser's name alone ("Windows Internet Explorer",
// "Internet Explorer"); the watcher leaves it alone until its title comes and then judges it by its own
// address, not by the address recorded last (here an excluded site's, from the other window).
TEST_P(TabTest, ANewFrameIsJudgedOnlyOnceItsPageTitleHasCome) {
    browser::BrowserWindow* window = Open(L"http://safe.example/safe.htm");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Show(*window).toolbar, nullptr);
    ASSERT_HRESULT_SUCCEEDED(Engine(window->Frame()).Call(L"StartKiller"));
    ASSERT_TRUE(window->NavigateAndWait(L"http://safe.example/safe.htm"));  // "Last_URL": the excluded site

    // A window without the browser's event, as an ad program opens one: a frame with no page yet.
    browser::BrowserWindow* popup = browser::OpenBrowser(Options(), L"");
    ASSERT_NE(popup, nullptr);
    const HWND frame = popup->Frame();
    wchar_t caption[128] = L"";
    GetWindowTextW(frame, caption, 128);
    EXPECT_EQ(std::wstring(caption), GetParam() >= 10 ? L"Internet Explorer" : L"Windows Internet Explorer");
    browser::PumpBrowserFor(2500);  // two of the watcher's ticks, and the wake-up on a new frame
    ASSERT_TRUE(IsWindow(frame)) << "an untitled frame was judged";

    popup->Navigate(L"http://ads.example/offer.htm");
    EXPECT_TRUE(WaitFor([frame] { return !IsWindow(frame); }, kStepMs))
        << "the frame was spared by another window's address";
    EXPECT_EQ(killed_, 1);
}

// Each tab's toolbar counts the windows blocked on its own page; switching tabs shows that tab's toolbar,
// its count, and the engine's state as it is now, also when another tab's toolbar changed it.
TEST_P(TabTest, SwitchingTabsShowsEachTabsCountAndTheEnginesState) {
    browser::BrowserWindow* first = Open(L"plain.htm");
    ASSERT_NE(first, nullptr);
    const BandControls firstControls = Show(*first);
    browser::BrowserWindow* second = AddTab(*first, L"plain.htm");
    ASSERT_NE(second, nullptr);
    const BandControls secondControls = Show(*second);
    ASSERT_HRESULT_SUCCEEDED(Engine(first->Frame()).Call(L"StartKiller"));
    ASSERT_NE(firstControls.toolbar, nullptr);
    ASSERT_NE(secondControls.toolbar, nullptr);
    EXPECT_NE(firstControls.band, secondControls.band) << "one toolbar instance per tab";
    EXPECT_TRUE(IsWindowVisible(secondControls.band));
    EXPECT_FALSE(IsWindowVisible(firstControls.band));

    EXPECT_TRUE(second->NavigateAndWait(L"two.htm"));
    browser::PumpBrowserFor(100);
    first->SelectTab();
    EXPECT_TRUE(first->NavigateAndWait(L"one.htm"));
    browser::PumpBrowserFor(100);
    EXPECT_EQ(ButtonText(firstControls, kIdBlocked), L"1");
    EXPECT_EQ(ButtonText(secondControls, kIdBlocked), L"2");
    EXPECT_TRUE(IsWindowVisible(firstControls.band));
    EXPECT_FALSE(IsWindowVisible(secondControls.band));
    EXPECT_TRUE(PauseEnabled(firstControls));

    // The second tab's toolbar stops the engine ("Hide Popups"); the first, shown again, says so.
    second->SelectTab();
    ASSERT_TRUE(OpenMenu(secondControls, kIdConfig, {VK_DOWN, VK_DOWN, VK_RETURN}).opened);
    EXPECT_EQ(Engine(nullptr).LongProperty(L"CurrentStatus", 0), winetest::kStatusStopped);
    EXPECT_FALSE(PauseEnabled(secondControls));
    first->SelectTab();
    EXPECT_FALSE(PauseEnabled(firstControls)) << "a tab shown again shows a stale engine state";
    EXPECT_EQ(Tooltip(firstControls, kIdPause), L"Popup Killer Stopped");
    EXPECT_EQ(ButtonText(firstControls, kIdBlocked), L"1");
}

INSTANTIATE_TEST_SUITE_P(InternetExplorer, TabTest, ::testing::Values(7, 11),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "IE" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace velmora::toolbartest
