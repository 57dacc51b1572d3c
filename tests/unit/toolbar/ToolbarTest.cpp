#include <gtest/gtest.h>

#include <thread>

#include "fakes/ToolbarFakes.h"
#include "toolbar/ToolbarTexts.h"

namespace velmora::toolbar {
namespace {

using Texts = std::vector<std::string>;
using Positions = std::vector<int32_t>;
const std::string kTop = "Software\\Velmora\\";

class ToolbarTest : public ::testing::Test {
  protected:
    fakes::ToolbarFixture fx;
};

TEST_F(ToolbarTest, EveryNavigationIsRecordedUntilShutDown) {
    fx.toolbar.StartUp();
    fx.AttachBrowser();
    for (const char* url : {"http://top.example/", "http://top.example/frame.htm", "javascript:void(0)"}) {
        fx.toolbar.BeforeNavigate2(url, true);
        EXPECT_EQ(fx.Text(kTop, "Last_URL"), url);
    }
    fx.toolbar.ShutDown();
    EXPECT_FALSE(fx.browser->alive);  // detached: its events end here
    fx.toolbar.BeforeNavigate2("http://after.example/", true);
    EXPECT_EQ(fx.Text(kTop, "Last_URL"), "javascript:void(0)");
}

// A write the store refuses (a browser at low integrity) hands the address to the engine; a write that
// succeeds or fails otherwise goes on as it always did, without a call to the engine.
TEST_F(ToolbarTest, ARefusedWriteOfTheLastUrlIsHandedToTheEngineAndOtherFailuresAreIgnored) {
    struct Case {
        const char* name;
        bool deny;
        bool failNextStoreCall;
        bool engineFails;
        std::optional<std::string> stored;
        Texts recorded;
        Texts engineCalls;
    } cases[] = {
        {"written", false, false, false, "http://x.example/", {}, {}},
        {"refused",
         true,
         false,
         false,
         std::nullopt,
         {"http://x.example/"},
         {"PopupInstance", "RecordLastURL"}},
        {"refused, engine gone", true, false, true, std::nullopt, {}, {"PopupInstance"}},
        {"failed", false, true, false, std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::ToolbarFixture f;
        f.toolbar.StartUp();
        f.engine.calls.clear();
        f.store.denyWrites = c.deny;
        f.engine.failCalls = c.engineFails;
        if (c.failNextStoreCall) f.store.failCall = f.store.calls + 1;
        f.toolbar.BeforeNavigate2("http://x.example/", true);
        EXPECT_EQ(f.Text(kTop, "Last_URL"), c.stored);
        EXPECT_EQ(f.engine.recorded, c.recorded);
        EXPECT_EQ(f.engine.Names(), c.engineCalls);
        EXPECT_EQ(f.engine.livePopups + f.engine.liveControllers, 0);  // dropped at the operation's end
        EXPECT_TRUE(f.box.shown.empty());
    }
}

// The banner switch is a setting: a browser the store refuses keeps it for its thread and tells the user
// where it can be made to last; a browser that may write saves it as always, without that word.
TEST_F(ToolbarTest, ABannerSwitchTheStoreRefusesHoldsForTheThreadAndTheUserIsTold) {
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        fakes::ToolbarFixture f;
        f.SetSetting("chkStopAds", "False");
        f.store.denyWrites = refused;
        f.toolbar.StartUp();
        f.AttachBrowser();
        f.toolbar.ButtonMenuClick("banner", "config", 1);
        EXPECT_TRUE(f.state.m_stopAds);
        EXPECT_EQ(f.Setting("chkStopAds"), refused ? "False" : "True");
        const bool told = !f.browser->statusTexts.empty() &&
                          f.browser->statusTexts.back() == std::string(texts::kStatusNotKept);
        EXPECT_EQ(told, refused);
    }
}

TEST_F(ToolbarTest, ShutDownDetachesLetsMessagesRunAndReleasesTheEngineLast) {
    fx.toolbar.StartUp();
    fx.AttachBrowser();
    bool detachedFirst = false;
    fx.pump.Post([&] { detachedFirst = !fx.browser->alive && fx.engine.calls.back().name != "Release"; });
    fx.toolbar.ShutDown();
    EXPECT_TRUE(detachedFirst);
    EXPECT_EQ(fx.engine.calls.back().name, "Release");
    EXPECT_FALSE(fx.toolbar.Loaded());
}

// The engine decides whether a window about to open may live; the toolbar cancels it only on the engine's
// yes, asks once per window with the window's URL and the browser's flags as they came (the toolbar keeps
// no rule about them), and lets go of the engine after each question.
TEST_F(ToolbarTest, NewWindow3CancelsOnlyWhenTheEngineBlocks) {
    struct Case {
        const char* name;
        bool blocks;
        bool notRegistered;
        bool failCalls;
        bool cancelledBefore;
        bool cancelled;
        Texts calls;
    } cases[] = {
        {"engine blocks", true, false, false, false, true, {"PopupInstance", "BlockNewWindow3"}},
        {"engine lets it open", false, false, false, false, false, {"PopupInstance", "BlockNewWindow3"}},
        {"engine missing", true, true, false, false, false, {}},
        {"engine call fails", true, false, true, false, false, {"PopupInstance"}},
        {"already cancelled", false, false, false, true, true, {}},
    };
    for (const Case& c : cases) {
        fakes::ToolbarFixture f;
        f.toolbar.StartUp();
        f.AttachBrowser();
        f.engine.calls.clear();
        f.engine.blocks = c.blocks;
        f.engine.notRegistered = c.notRegistered;
        f.engine.failCalls = c.failCalls;
        bool cancel = c.cancelledBefore;
        f.toolbar.NewWindow3("http://ad.example/win.htm", 0x20082, cancel);
        EXPECT_EQ(cancel, c.cancelled) << c.name;
        EXPECT_EQ(f.engine.Names(), c.calls) << c.name;
        if (c.calls.size() == 2) {
            EXPECT_EQ(f.engine.calls[0].hwnd, fakes::ToolbarFixture::kHwnd) << c.name;
            EXPECT_EQ(f.engine.calls[0].type, kToolbarClient) << c.name;
            EXPECT_EQ(f.engine.calls[1].url, "http://ad.example/win.htm") << c.name;
            EXPECT_EQ(f.engine.calls[1].flags, 0x20082) << c.name;
        }
        EXPECT_EQ(f.engine.liveControllers + f.engine.livePopups, 0) << c.name;
        EXPECT_TRUE(f.box.shown.empty()) << c.name;
    }
}

// The banner scan lets messages run; the rest of the start-up, waiting for an idle moment, must know that
// one coming there is inside the page's DocumentComplete.
TEST_F(ToolbarTest, TheBrowserEventBeingHandledIsKnownWhileItLetsMessagesRun) {
    fx.SetSetting("chkStopAds", "True");
    fx.AddBanner(1, "468", "60", "True");
    fx.toolbar.BeginStartUp();
    fx.AttachBrowser();
    bool seenInside = false;
    fx.pump.Post([&] { seenInside = fx.toolbar.HandlingBrowserEvent(); });
    EXPECT_FALSE(fx.toolbar.HandlingBrowserEvent());
    fx.toolbar.DocumentComplete();
    EXPECT_TRUE(seenInside);
    EXPECT_FALSE(fx.toolbar.HandlingBrowserEvent());
    EXPECT_TRUE(fx.toolbar.StartUpPending());  // nothing in the event finished it
}

TEST_F(ToolbarTest, ConfigButtonFaceOpensTheManagerAndTheArrowOnlyRefreshes) {
    fx.toolbar.ButtonClick("config");
    EXPECT_EQ(fx.configManager.calls, Texts{"ConfigInstance 1"});
    EXPECT_EQ(fx.state.m_openMenu, 1);
    EXPECT_EQ(fx.configManager.liveObjects, 0);
    fx.state.m_openMenu = 2;
    fx.engine.calls.clear();
    fx.toolbar.ButtonDropDown("config");
    EXPECT_EQ(fx.configManager.calls.size(), 1u);
    EXPECT_EQ(fx.state.m_openMenu, 1);
    EXPECT_EQ(fx.engine.Names(), (Texts{"PopupInstance", "CurrentStatus"}));
    fx.toolbar.ButtonDropDown("search");
    EXPECT_EQ(fx.state.m_openMenu, 2);
}

TEST_F(ToolbarTest, MenuEntriesOpenTheManagerAndTheHelpPage) {
    fx.AttachBrowser();
    fx.toolbar.ButtonMenuClick("config", "config", 4);
    fx.toolbar.ButtonMenuClick("about", "config", 7);
    EXPECT_EQ(fx.configManager.calls, (Texts{"ConfigInstance 1", "ConfigInstance 3"}));
    fx.toolbar.ButtonMenuClick("help", "config", 6);
    ASSERT_EQ(fx.browser->navigations.size(), 1u);
    EXPECT_NE(fx.browser->navigations[0].find("/support.htm"), std::string::npos);
}

TEST_F(ToolbarTest, NoConfigurationManagerShowsNothing) {
    fx.configManager.notRegistered = true;
    fx.toolbar.ButtonMenuClick("about", "config", 7);
    fx.toolbar.ButtonClick("config");
    EXPECT_TRUE(fx.box.shown.empty());
}

TEST_F(ToolbarTest, ConfigMenuOrder) {
    Texts shown;
    for (const MenuEntry& entry : Toolbar::ConfigMenu()) shown.push_back(entry.text + "|" + entry.key);
    EXPECT_EQ(shown, (Texts{"Hide Banners|banner", "Hide Popups|popup", "|", "Settings|config", "|",
                            "Online Help|help", "About Velmora|about"}));
}

TEST_F(ToolbarTest, MenuMarks) {
    struct Case {
        int16_t openMenu;
        bool stopAds, running;
        int16_t searchIndex;
        int32_t items;
        Positions marked;
    };
    for (const Case& c :
         {Case{1, true, true, 0, 7, {0, 1}}, Case{1, false, false, 2, 7, {}}, Case{1, false, true, 0, 7, {1}},
          Case{1, true, false, 0, 7, {0}}, Case{2, true, true, 2, 3, {1}}, Case{2, false, false, 3, 3, {2}},
          Case{2, false, false, 0, 3, {}}, Case{2, false, false, -1, 3, {}}, Case{2, false, false, 4, 3, {}},
          Case{0, true, true, 1, 7, {}}}) {
        fx.state = ModuleState{c.stopAds, c.running, c.searchIndex, c.openMenu};
        EXPECT_EQ(fx.toolbar.MarkedPositions(c.items), c.marked)
            << c.openMenu << c.stopAds << c.running << c.searchIndex;
    }
}

TEST_F(ToolbarTest, ToolbarsOnOneThreadShareStateAndOnTwoThreadsDoNot) {
    ModuleState& mine = ThreadModuleState();
    mine = ModuleState{};
    fakes::ToolbarFixture first(mine);
    fakes::ToolbarFixture second(mine);
    first.SetText("Software\\Velmora\\Settings", "chkStopAds", "True");
    first.toolbar.Banners().LoadBanners();
    EXPECT_TRUE(second.state.m_stopAds);
    second.toolbar.ButtonMenuClick("banner", "config", 1);
    EXPECT_FALSE(first.state.m_stopAds);
    mine.m_searchIndex = 4;

    ModuleState* otherState = nullptr;
    int16_t otherIndex = -99;
    bool otherStopAds = true;
    std::thread other([&] {
        otherState = &ThreadModuleState();
        otherIndex = otherState->m_searchIndex;
        otherStopAds = otherState->m_stopAds;
        otherState->m_searchIndex = 9;
    });
    other.join();
    EXPECT_NE(otherState, &mine);
    EXPECT_EQ(otherIndex, 0);
    EXPECT_FALSE(otherStopAds);
    EXPECT_EQ(mine.m_searchIndex, 4);
    EXPECT_EQ(&ThreadModuleState(), &mine);
}

TEST_F(ToolbarTest, AnotherBrowserReplacesTheFirstWhoseConnectionEnds) {
    fx.AttachBrowser();
    auto second = std::make_shared<fakes::FakeBrowser::Shared>();
    fx.toolbar.SetInternetExplorer(std::make_unique<fakes::FakeBrowser>(second));
    EXPECT_FALSE(fx.browser->alive);
    EXPECT_TRUE(second->alive);
    fx.toolbar.SetStatusText("x");
    EXPECT_EQ(second->statusTexts, Texts{"x"});
}

}  // namespace
}  // namespace velmora::toolbar
