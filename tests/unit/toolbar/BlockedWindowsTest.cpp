#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/ToolbarFakes.h"
#include "toolbar/ToolbarTexts.h"

namespace velmora::toolbar {
namespace {

using Texts = std::vector<std::string>;

std::string Popup(int n) {
    return "http://ads" + std::to_string(n) + ".example/win.htm";
}

class BlockedWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fx.toolbar.StartUp();
        fx.AttachBrowser();
        fx.engine.status = 1;
    }
    // A window the page asks for, with the engine's answer; whether the browser was told to cancel it.
    bool Open(const std::string& url, bool blocks = true) {
        fx.engine.blocks = blocks;
        bool cancel = false;
        fx.toolbar.NewWindow3(url, 0, cancel);
        return cancel;
    }
    Texts MenuAddresses() {
        Texts addresses;
        for (const BlockedMenuEntry& entry : fx.toolbar.OpenBlockedMenu()) addresses.push_back(entry.address);
        return addresses;
    }

    fakes::ToolbarFixture fx;
};

// Only what the engine blocked counts; the page's own frames keep the count, a new page starts it again.
TEST_F(BlockedWindowsTest, CountsTheWindowsTheEngineBlockedSinceThePageBeganLoading) {
    fx.toolbar.BeforeNavigate2("http://news.example/", true);
    EXPECT_TRUE(Open(Popup(1)));
    EXPECT_FALSE(Open("http://good.example/", false));
    EXPECT_TRUE(Open(Popup(2)));
    fx.toolbar.BeforeNavigate2("http://ads.example/frame.htm", false);
    EXPECT_EQ(fx.toolbar.Blocked().Count(), 2);
    EXPECT_EQ(MenuAddresses(), (Texts{Popup(2), Popup(1)}));
    fx.toolbar.BeforeNavigate2("http://other.example/", true);
    EXPECT_EQ(fx.toolbar.Blocked().Count(), 0);
    EXPECT_TRUE(MenuAddresses().empty());
    EXPECT_TRUE(Open(Popup(3)));
    EXPECT_EQ(fx.view.blockedShown, (std::vector<int32_t>{1, 2, 0, 1}));
    // An engine that cannot answer blocks nothing, and nothing is counted.
    fx.engine.failCalls = true;
    EXPECT_FALSE(Open(Popup(4)));
    EXPECT_EQ(fx.toolbar.Blocked().Count(), 1);
}

// The count goes on; the menu keeps the last ten addresses, newest first, an address blocked again once.
TEST_F(BlockedWindowsTest, TheMenuListsTheLastTenNewestFirst) {
    for (int n = 1; n <= 12; ++n) Open(Popup(n));
    EXPECT_EQ(fx.toolbar.Blocked().Count(), 12);
    Texts expected;
    for (int n = 12; n >= 3; --n) expected.push_back(Popup(n));
    EXPECT_EQ(MenuAddresses(), expected);
    Open(Popup(5));
    Open(Popup(5));
    EXPECT_EQ(fx.toolbar.Blocked().Count(), 14);
    expected.erase(std::find(expected.begin(), expected.end(), Popup(5)));
    expected.insert(expected.begin(), Popup(5));
    EXPECT_EQ(MenuAddresses(), expected);
}

// Each entry offers both commands, the second naming the site; an address without a site cannot be allowed.
TEST_F(BlockedWindowsTest, EachEntryNamesItsCommandsAndLongAddressesAreCutInTheLabel) {
    const std::string longAddress = "HTTPS://Pay.Example:8443/" + std::string(80, 'p');
    Open("about:blank");
    Open(longAddress);
    const std::vector<BlockedMenuEntry>& menu = fx.toolbar.OpenBlockedMenu();
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].address, longAddress);
    EXPECT_EQ(menu[0].label, longAddress.substr(0, 57) + "...");
    EXPECT_EQ(menu[0].openText, "Open this window");
    EXPECT_EQ(menu[0].allowText, "Always allow pop-ups from https://pay.example:8443/");
    EXPECT_EQ(menu[1].label, "about:blank");
    EXPECT_EQ(menu[1].allowText, "");
    fx.engine.calls.clear();
    fx.toolbar.BlockedMenuClick(1, BlockedCommand::AllowSite);
    EXPECT_TRUE(fx.engine.calls.empty());
}

// "Always allow" asks the engine with the whole address and says in the status bar what it answered.
TEST_F(BlockedWindowsTest, AlwaysAllowGoesThroughTheEngineAndSaysWhatBecameOfIt) {
    struct Case {
        const char* name;
        std::string entry;
        std::string error;
        bool failCalls;
        std::string status;
    } cases[] = {
        {"added", "http://ads1.example/", "", false,
         "Velmora will always allow pop-ups from http://ads1.example/"},
        {"already covered", "http://ADS1.example", "", false,
         "Velmora will always allow pop-ups from http://ADS1.example"},
        {"engine refuses", "", "AllowSite: the exclusion list in the store could not be saved", false,
         "Velmora could not allow pop-ups from this site: AllowSite: the exclusion list in the store could "
         "not "
         "be saved"},
        {"engine unreachable", "", "", true,
         "Velmora could not allow pop-ups from this site: The remote procedure call failed."},
    };
    for (const Case& c : cases) {
        fakes::ToolbarFixture f;
        f.toolbar.StartUp();
        f.AttachBrowser();
        f.engine.blocks = true;
        bool cancel = false;
        f.toolbar.NewWindow3(Popup(1), 0, cancel);
        f.toolbar.OpenBlockedMenu();
        f.engine.calls.clear();
        f.browser->statusTexts.clear();
        f.engine.allowSiteEntry = c.entry;
        f.engine.allowSiteError = c.error;
        f.engine.failCalls = c.failCalls;
        f.toolbar.BlockedMenuClick(0, BlockedCommand::AllowSite);
        EXPECT_EQ(f.browser->statusTexts, Texts{c.status}) << c.name;
        if (!c.failCalls) {
            EXPECT_EQ(f.engine.Names(), (Texts{"PopupInstance", "AllowSite"})) << c.name;
            EXPECT_EQ(f.engine.calls[1].url, Popup(1)) << c.name;
        }
        EXPECT_EQ(f.engine.liveControllers + f.engine.livePopups, 0) << c.name;
        EXPECT_TRUE(f.browser->newWindows.empty()) << c.name;
        EXPECT_TRUE(f.box.shown.empty()) << c.name;
    }
}

// "Open this window" grants the engine's one-time allowance before it opens the address in a new window; an
// engine that cannot be reached does not keep the user's window from opening.
TEST_F(BlockedWindowsTest, OpenThisWindowAllowsItOnceThenOpensItInANewWindow) {
    Open(Popup(1));
    fx.toolbar.OpenBlockedMenu();
    fx.engine.calls.clear();
    fx.toolbar.BlockedMenuClick(0, BlockedCommand::OpenWindow);
    EXPECT_EQ(fx.engine.Names(), (Texts{"PopupInstance", "AllowOnce"}));
    EXPECT_EQ(fx.engine.calls[1].url, Popup(1));
    EXPECT_EQ(fx.browser->newWindows, Texts{Popup(1)});
    EXPECT_TRUE(fx.browser->navigations.empty());  // the page itself stays
    fx.engine.failCalls = true;
    fx.toolbar.BlockedMenuClick(0, BlockedCommand::OpenWindow);
    EXPECT_EQ(fx.browser->newWindows, (Texts{Popup(1), Popup(1)}));
    EXPECT_EQ(fx.engine.liveControllers + fx.engine.livePopups, 0);
}

// A command acts on the entry the user saw when the menu opened, not on what the page has blocked since;
// an index the menu did not have does nothing.
TEST_F(BlockedWindowsTest, ACommandActsOnTheEntryShownWhenTheMenuOpened) {
    Open(Popup(1));
    fx.toolbar.OpenBlockedMenu();
    Open(Popup(2));                                            // blocked while the menu is open
    fx.toolbar.BeforeNavigate2("http://next.example/", true);  // and the page left
    fx.engine.calls.clear();
    fx.toolbar.BlockedMenuClick(0, BlockedCommand::AllowSite);
    fx.toolbar.BlockedMenuClick(1, BlockedCommand::AllowSite);
    fx.toolbar.BlockedMenuClick(-1, BlockedCommand::OpenWindow);
    EXPECT_EQ(fx.engine.Names(), (Texts{"PopupInstance", "AllowSite"}));
    EXPECT_EQ(fx.engine.calls[1].url, Popup(1));
    EXPECT_TRUE(fx.browser->newWindows.empty());
}

}  // namespace
}  // namespace velmora::toolbar
