// Internet Explorer 7 to 11 as the demonstration browser stands in for them: tabs under one frame, one band
// per tab shown and hidden as tabs are switched, each way of opening a window with its NewWindow3 flags and
// its place (a frame, a foreground or a background tab), and each version's caption.
#include <algorithm>

#include "BrowserFixture.h"
#include "NewWindowPlacement.h"

namespace velmora::browser::test {

namespace {

using Calls = std::vector<std::wstring>;
using Gesture = BrowserWindow::LinkGesture;

const std::wstring kDemoSite = L"http://www.velmora-demo.example/";

HostOptions Version(int ieVersion) {
    HostOptions options = TestBandOptions();
    options.ieVersion = ieVersion;
    return options;
}

std::wstring Hex(DWORD value) {
    wchar_t text[16];
    wsprintfW(text, L"0x%lX", static_cast<unsigned long>(value));
    return text;
}

// The band's calls that show or hide it.
Calls Shows(int band) {
    return Matching(CallsOf(BandLog(), band), L"ShowDW");
}

class TabTest : public BrowserTest, public ::testing::WithParamInterface<int> {};

// A background tab gets its band sited but not shown; a foreground tab hides the shown tab's band and shows
// its own; switching tabs does the same; closing a tab lets its band go in the browser's order and shows
// the tab to its right, the other bands untouched; closing the frame lets every band go.
TEST_P(TabTest, EachTabHasItsBandShownAndHiddenAsIEShowsItsTabs) {
    BrowserWindow* window = Open(L"index.htm", Version(GetParam()));
    ASSERT_NE(window, nullptr);
    const HWND frame = window->Frame();
    ASSERT_EQ(BandNumbers(BandLog()).size(), 1u);
    const int first = BandNumbers(BandLog())[0];
    EXPECT_EQ(window->TabCount(), 1);

    ASSERT_TRUE(window->OpenLink(kDemoSite + L"article.htm", Gesture::MiddleClick));
    ASSERT_TRUE(window->OpenNewWindow(kDemoSite + L"offer.htm", nwmf::kUserInited | nwmf::kForceTab));
    ASSERT_TRUE(PumpBrowserUntil(
        [&] {
            return window->TabCount() == 3 && window->TabAt(1)->DocumentsCompleted() > 0 &&
                   window->TabAt(2)->DocumentsCompleted() > 0;
        },
        5000));
    const std::vector<int> bands = BandNumbers(BandLog());
    ASSERT_EQ(bands.size(), 3u);
    const int background = bands[1], foreground = bands[2];
    EXPECT_EQ(BrowserFrames(), std::vector<HWND>{frame}) << "tabs are no frames";
    EXPECT_EQ(Shows(first), (Calls{L"ShowDW(TRUE)", L"ShowDW(FALSE)"}));
    EXPECT_EQ(Shows(background), Calls{}) << "a background tab's band is not shown";
    EXPECT_EQ(Matching(CallsOf(BandLog(), background), L"SetSite"), Calls{L"SetSite(site)"});
    EXPECT_EQ(Shows(foreground), Calls{L"ShowDW(TRUE)"});
    EXPECT_TRUE(window->TabAt(2)->IsActiveTab());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(IsWindowVisible(window->TabAt(i)->BandWindow()) != FALSE, i == 2) << "tab " << i;
        EXPECT_EQ(IsWindowVisible(window->TabAt(i)->PageArea()) != FALSE, i == 2) << "tab " << i;
    }

    ClearBandLog();
    window->TabAt(1)->SelectTab();
    EXPECT_EQ(Shows(foreground), Calls{L"ShowDW(FALSE)"});
    EXPECT_EQ(Shows(background), Calls{L"ShowDW(TRUE)"});
    EXPECT_EQ(Shows(first), Calls{});
    EXPECT_EQ(WindowText(frame), std::wstring(L"The Full Article - ") + BrowserName(GetParam(), L""));

    ClearBandLog();
    window->TabAt(1)->Close();
    EXPECT_EQ(CallsOf(BandLog(), background), (Calls{L"ShowDW(FALSE)", L"CloseDW", L"Browser(disconnected)",
                                                     L"SetSite(NULL)", L"Destroyed"}));
    EXPECT_EQ(CallsOf(BandLog(), foreground), Calls{L"ShowDW(TRUE)"}) << "the tab to the right is shown";
    EXPECT_EQ(CallsOf(BandLog(), first), Calls{});
    ASSERT_TRUE(IsWindow(frame));
    EXPECT_EQ(window->TabCount(), 2);
    EXPECT_TRUE(window->TabAt(1)->IsActiveTab());

    ClearBandLog();
    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpBrowserUntil([&] { return !IsWindow(frame); }, 5000));
    for (int band : {first, foreground}) {
        const Calls calls = CallsOf(BandLog(), band);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), L"CloseDW"), 1) << "band " << band;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), L"Destroyed");
    }
    EXPECT_TRUE(BrowserFrames().empty());
    EXPECT_EQ(BandObjects(), 0);
}

// Every way of asking for a new window, in each kind of browser: the flags of NewWindow3 and where the
// window opens.
TEST_F(BrowserTest, EachWayOfOpeningALinkCarriesItsFlagsAndOpensWhereItsVersionOpensIt) {
    using namespace nwmf;
    struct Case {
        int ie;
        Gesture gesture;
        DWORD flags;
        Placement where;
    };
    const Case cases[] = {
        {6, Gesture::MiddleClick, kUserRequested | kUserInited, Placement::Frame},
        {6, Gesture::ShiftClick, kUserRequested | kUserInited, Placement::Frame},
        {6, Gesture::MenuNewWindow, kUserRequested | kUserInited, Placement::Frame},
        {7, Gesture::MiddleClick, kUserInited | kForceTab | kInactiveTab, Placement::BackgroundTab},
        {7, Gesture::CtrlClick, kUserInited | kForceTab | kInactiveTab, Placement::BackgroundTab},
        {7, Gesture::MenuNewTab, kUserInited | kForceTab | kInactiveTab, Placement::BackgroundTab},
        {7, Gesture::ShiftClick, kUserRequested | kUserInited | kForceWindow, Placement::Frame},
        {11, Gesture::MenuNewWindow, kUserRequested | kUserInited | kForceWindow, Placement::Frame},
        {11, Gesture::CtrlClick, kUserInited | kForceTab | kInactiveTab, Placement::BackgroundTab},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("IE " + std::to_string(c.ie) + ", gesture " +
                     std::to_string(static_cast<int>(c.gesture)));
        ClearBandLog();
        BrowserWindow* window = Open(L"index.htm", Version(c.ie));
        ASSERT_NE(window, nullptr);
        const int band = BandNumbers(BandLog()).at(0);
        ASSERT_TRUE(window->OpenLink(kDemoSite + L"article.htm", c.gesture));
        EXPECT_EQ(Matching(CallsOf(BandLog(), band), L"NewWindow3"),
                  Calls{L"NewWindow3(" + kDemoSite + L"article.htm, " + kDemoSite + L"index.htm, " +
                        Hex(c.flags) + L")"});
        EXPECT_EQ(BrowserFrames().size(), c.where == Placement::Frame ? 2u : 1u);
        EXPECT_EQ(window->TabCount(), c.where == Placement::Frame ? 1 : 2);
        EXPECT_EQ(window->IsActiveTab(), c.where != Placement::ForegroundTab);
        ASSERT_TRUE(CloseAllBrowsers(10000));
    }
}

// A page's own windows: an ordinary one is a foreground tab from 7 on, one with features of its own a
// frame; Internet Explorer 6 makes both frames and flags neither.
TEST_F(BrowserTest, APagesOrdinaryWindowIsATabAndOneWithFeaturesAFrame) {
    struct Case {
        int ie;
        std::wstring flags;  // of the ordinary window, then the one with features
        size_t frames;
        int tabs;
    };
    for (const Case& c :
         {Case{6, L"0x0 0x0", 3, 1}, Case{7, L"0x80000 0x40000", 2, 2}, Case{11, L"0x80000 0x40000", 2, 2}}) {
        SCOPED_TRACE("IE " + std::to_string(c.ie));
        ClearBandLog();
        BrowserWindow* window = Open(L"window-kinds.htm", Version(c.ie));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(PumpBrowserUntil(
            [&] {
                return BrowserFrames().size() == c.frames && window->TabCount() == c.tabs &&
                       window->TabAt(c.tabs - 1)->DocumentsCompleted() > 0;
            },
            5000));
        std::wstring flags;
        const int band = BandNumbers(BandLog()).at(0);
        for (const std::wstring& call : Matching(CallsOf(BandLog(), band), L"NewWindow3")) {
            const size_t at = call.rfind(L", ") + 2;
            flags += (flags.empty() ? L"" : L" ") + call.substr(at, call.size() - at - 1);
        }
        EXPECT_EQ(flags, c.flags);
        if (c.tabs == 2) {
            EXPECT_TRUE(window->TabAt(1)->IsActiveTab());
            EXPECT_EQ(window->TabAt(1)->Title(), L"Special Offer");
        }
        ASSERT_TRUE(CloseAllBrowsers(10000));
    }
}

// The frame's caption: the shown tab's page title and the version's name, the name alone before a page
// has a title; the user's "Window Title" in place of the name.
TEST_F(BrowserTest, TheCaptionIsThePageTitleAndTheVersionsNameOrTheUsersWindowTitle) {
    const struct {
        int ie;
        const wchar_t* name;
    } versions[] = {{6, L"Microsoft Internet Explorer"},
                    {7, L"Windows Internet Explorer"},
                    {9, L"Windows Internet Explorer"},
                    {10, L"Internet Explorer"},
                    {11, L"Internet Explorer"}};
    for (const auto& version : versions) {
        SCOPED_TRACE("IE " + std::to_string(version.ie));
        BrowserWindow* window = Open(L"", Version(version.ie));
        ASSERT_NE(window, nullptr);
        // Internet Explorer 6 leaves the caption empty until the first page.
        EXPECT_EQ(WindowText(window->Frame()), version.ie == 6 ? std::wstring() : std::wstring(version.name));
        ASSERT_TRUE(window->NavigateAndWait(L"article.htm"));
        EXPECT_EQ(WindowText(window->Frame()), std::wstring(L"The Full Article - ") + version.name);
        ASSERT_TRUE(CloseAllBrowsers(10000));
    }

    // The user's "Window Title", set for this test alone.
    struct WindowTitle {
        HKEY key = nullptr;
        ~WindowTitle() {
            if (key == nullptr) return;
            RegDeleteValueW(key, L"Window Title");
            RegCloseKey(key);
        }
    } set;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Internet Explorer\\Main", 0, nullptr,
                              0, KEY_SET_VALUE, nullptr, &set.key, nullptr),
              ERROR_SUCCESS);
    const wchar_t custom[] = L"Browsing with Velmora";
    ASSERT_EQ(RegSetValueExW(set.key, L"Window Title", 0, REG_SZ, reinterpret_cast<const BYTE*>(custom),
                             sizeof(custom)),
              ERROR_SUCCESS);
    for (int ie : {6, 11}) {
        BrowserWindow* window = Open(L"", Version(ie));
        ASSERT_NE(window, nullptr);
        if (ie != 6) {
            EXPECT_EQ(WindowText(window->Frame()), custom);
        }
        ASSERT_TRUE(window->NavigateAndWait(L"article.htm"));
        EXPECT_EQ(WindowText(window->Frame()), std::wstring(L"The Full Article - ") + custom);
        ASSERT_TRUE(CloseAllBrowsers(10000));
    }
}

INSTANTIATE_TEST_SUITE_P(InternetExplorer, TabTest, ::testing::Values(7, 11),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "IE" + std::to_string(info.param);
                         });

}  // namespace

}  // namespace velmora::browser::test
