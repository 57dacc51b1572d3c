#include <gtest/gtest.h>

#include <thread>

#include "fakes/ToolbarFakes.h"
#include "shared/Schema.h"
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

// Where "Last_URL" goes is the browser's answer first: in Protected Mode the toolbar never writes the store
// (the browser would redirect the write into a copy that the engine never reads) and the engine records
// every address, whatever the store would have answered. Otherwise, and when the browser cannot say, the
// store's answer decides: a refused write goes to the engine, a write done or failed otherwise calls
// nothing more.
TEST_F(ToolbarTest, TheBrowsersAnswerThenTheStoresDecideWhereTheLastUrlGoes) {
    using Answer = ProtectedModeAnswer;
    enum class Store { Done, Refused, Failed };
    const Texts toEngine{"PopupInstance", "RecordLastURL"};
    const std::string kOld = "http://old.example/";
    const std::string kNew = "http://x.example/";
    struct Case {
        const char* name;
        Answer answer;
        bool askingFails;
        Store store;
        bool engineFails;
        std::string stored;
        Texts recorded;
        Texts engineCalls;
    } cases[] = {
        // clang-format off
        {"protected, would write", Answer::Protected, false, Store::Done, false, kOld, {kNew}, toEngine},
        {"protected, would refuse", Answer::Protected, false, Store::Refused, false, kOld, {kNew}, toEngine},
        {"protected, would fail", Answer::Protected, false, Store::Failed, false, kOld, {kNew}, toEngine},
        {"protected, engine gone", Answer::Protected, false, Store::Done, true, kOld, {}, {"PopupInstance"}},
        {"not protected, written", Answer::NotProtected, false, Store::Done, false, kNew, {}, {}},
        {"not protected, refused", Answer::NotProtected, false, Store::Refused, false, kOld, {kNew},
         toEngine},
        {"not protected, refused, engine gone", Answer::NotProtected, false, Store::Refused, true, kOld, {},
         {"PopupInstance"}},
        {"not protected, failed", Answer::NotProtected, false, Store::Failed, false, kOld, {}, {}},
        {"no such function, written", Answer::Unknown, false, Store::Done, false, kNew, {}, {}},
        {"no such function, refused", Answer::Unknown, false, Store::Refused, false, kOld, {kNew}, toEngine},
        {"no such function, failed", Answer::Unknown, false, Store::Failed, false, kOld, {}, {}},
        {"asking fails, written", Answer::Protected, true, Store::Done, false, kNew, {}, {}},
        {"asking fails, refused", Answer::Protected, true, Store::Refused, false, kOld, {kNew}, toEngine},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::ToolbarFixture f;
        f.SetText(kTop, "Last_URL", kOld);
        f.process.answer = c.answer;
        f.process.fails = c.askingFails;
        f.toolbar.StartUp();
        f.engine.calls.clear();
        f.store.denyWrites = c.store == Store::Refused;
        f.engine.failCalls = c.engineFails;
        if (c.store == Store::Failed) f.store.failCall = f.store.calls + 1;
        f.toolbar.BeforeNavigate2(kNew, true);
        EXPECT_EQ(f.Text(kTop, "Last_URL"), c.stored);
        EXPECT_EQ(f.engine.recorded, c.recorded);
        EXPECT_EQ(f.engine.Names(), c.engineCalls);
        EXPECT_EQ(f.engine.livePopups + f.engine.liveControllers, 0);  // dropped at the operation's end
        EXPECT_TRUE(f.box.shown.empty());
    }
}

// The browser is asked once, at start-up; the answer holds for every later navigation.
TEST_F(ToolbarTest, TheBrowserIsAskedOnceAtStartUp) {
    fx.process.answer = ProtectedModeAnswer::Protected;
    fx.toolbar.BeginStartUp();
    fx.toolbar.FinishStartUp();
    fx.process.answer = ProtectedModeAnswer::NotProtected;
    for (const char* url : {"http://a.example/", "http://b.example/"}) fx.toolbar.BeforeNavigate2(url, true);
    EXPECT_EQ(fx.process.questions, 1);
    EXPECT_EQ(fx.engine.recorded, (Texts{"http://a.example/", "http://b.example/"}));
    EXPECT_FALSE(fx.Text(kTop, "Last_URL").has_value());
}

// What a page can drive (its navigations and frames, the windows it asks for, its documents and banners)
// changes no setting but "Last_URL", in any mode; in Protected Mode it writes nothing under the store's key.
TEST_F(ToolbarTest, NothingAPageDrivesChangesAnySettingButTheLastUrl) {
    using namespace std::string_literals;
    const std::string keys[] = {"Software\\Velmora\\Settings", "Software\\Velmora\\Exclude",
                                "Software\\Velmora\\Banners", "Software\\Velmora\\Search", kTop};
    for (const ProtectedModeAnswer answer :
         {ProtectedModeAnswer::NotProtected, ProtectedModeAnswer::Protected}) {
        SCOPED_TRACE(static_cast<int>(answer));
        fakes::ToolbarFixture f;
        f.SetSetting("chkStopAds", "True");
        f.SetText("Software\\Velmora\\Exclude", "0", "http://good.example");
        f.AddBanner(1, "468", "60", "True");
        f.AddSearchEngine(1, "Alpha", "http://alpha.example/?q=", true);
        f.SetText(kTop, "Last_URL", "http://old.example/");
        f.process.answer = answer;
        f.toolbar.StartUp();
        f.AttachBrowser();
        std::map<std::string, std::map<std::string, std::string, fakes::NoCaseLess>> before;
        for (const std::string& key : keys) before[key] = f.store.Contents(schema::kStoreRoot, key);
        f.browser->elements = {
            {"IMG", 60.0, 468.0, ""}, {"IFRAME", "60"s, "468"s, ""}, {"TABLE", 1e12, -5.0, ""}};
        for (const std::string& url : {"http://page.example/"s, "javascript:alert(1)"s, ""s,
                                       "http://x.example/\0Software\\Velmora"s, std::string(5000, 'a')}) {
            f.toolbar.BeforeNavigate2(url, true);
            bool cancel = false;
            f.toolbar.NewWindow3(url, 0, cancel);
            f.toolbar.DocumentComplete();
        }
        for (const std::string& key : keys) {
            auto after = f.store.Contents(schema::kStoreRoot, key);
            if (key == kTop && answer == ProtectedModeAnswer::NotProtected) {
                EXPECT_EQ(after["Last_URL"], std::string(5000, 'a'));
                after["Last_URL"] = before[key]["Last_URL"];
            }
            EXPECT_EQ(after, before[key]) << key;
        }
    }
}

// The banner switch is a setting: a browser the store refuses keeps it for its thread and tells the user
// where it can be made to last; a browser that may write saves it as always, without that word.
TEST_F(ToolbarTest, ABannerSwitchTheStoreRefusesHoldsForTheThreadAndTheUserIsTold) {
    for (const auto& [refused, isProtected] : {std::pair{false, false}, {true, false}, {false, true}}) {
        SCOPED_TRACE(refused);
        SCOPED_TRACE(isProtected);
        fakes::ToolbarFixture f;
        f.SetSetting("chkStopAds", "False");
        f.store.denyWrites = refused;
        if (isProtected) f.process.answer = ProtectedModeAnswer::Protected;
        f.toolbar.StartUp();
        f.AttachBrowser();
        f.toolbar.ButtonMenuClick("banner", "config", 1);
        EXPECT_TRUE(f.state.m_stopAds);
        EXPECT_EQ(f.Setting("chkStopAds"), refused || isProtected ? "False" : "True");
        const bool told = !f.browser->statusTexts.empty() &&
                          f.browser->statusTexts.back() == std::string(texts::kStatusNotKept);
        EXPECT_EQ(told, refused || isProtected);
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

// A browser with tabs hides a tab's toolbar while another tab is shown. The engine's state may change
// meanwhile (another tab's toolbar stops it); shown again, the toolbar shows the engine's state as it is,
// without a word in the page's status bar. Before its start-up is done it leaves the engine alone.
TEST_F(ToolbarTest, ShownAgainTheToolbarShowsTheEnginesStateQuietly) {
    fx.AttachBrowser();
    fx.engine.status = 1;
    fx.toolbar.BeginStartUp();
    fx.toolbar.ShownAgain();
    EXPECT_TRUE(fx.engine.calls.empty());
    fx.toolbar.FinishStartUp();
    ASSERT_TRUE(fx.view.pauseEnabled);
    ASSERT_TRUE(fx.state.m_killerRunning);
    const size_t textsBefore = fx.browser->statusTexts.size();

    fx.engine.status = 2;  // stopped by another tab's toolbar
    fx.toolbar.ShownAgain();
    EXPECT_FALSE(fx.view.pauseEnabled);
    EXPECT_EQ(fx.view.pauseTooltip, "Popup Killer Stopped");
    EXPECT_FALSE(fx.state.m_killerRunning);
    fx.engine.status = 1;
    fx.toolbar.ShownAgain();
    EXPECT_TRUE(fx.view.pauseEnabled);
    EXPECT_TRUE(fx.state.m_killerRunning);
    EXPECT_EQ(fx.browser->statusTexts.size(), textsBefore);

    fx.engine.failCalls = true;  // out of reach: the display stays
    fx.toolbar.ShownAgain();
    EXPECT_TRUE(fx.view.pauseEnabled);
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
