#include <gtest/gtest.h>

#include "fakes/ToolbarFakes.h"
#include "shared/Schema.h"

namespace velmora::toolbar {
namespace {

const std::string kSearch = "Software\\Velmora\\Search";
const std::string kLowSearch = "Software\\AppDataLow\\Software\\Velmora\\Search";
using Texts = std::vector<std::string>;

class SearchBoxTest : public ::testing::Test {
  protected:
    void StartWithEngines1And3() {
        fx.AddSearchEngine(1, "Alpha", "http://alpha.example/?q=", true);
        fx.AddSearchEngine(2, "Beta", "http://beta.example/?q=", false);
        fx.AddSearchEngine(3, "Gamma", "http://gamma.example/s?k=", true);
        fx.toolbar.StartUp();
        fx.AttachBrowser();
    }
    void Enter(const std::string& text) {
        fx.view.searchText = text;
        fx.view.selection = -1;
        fakes::FakeEditField field;
        fx.toolbar.TranslateKey({0x100, 13, 0}, field);
    }
    Texts StoredHistory() {
        Texts stored;
        for (int i = 0; i <= 10; ++i) {
            if (auto text = fx.Text(kSearch, "LastSearch" + std::to_string(i))) stored.push_back(*text);
        }
        return stored;
    }

    fakes::ToolbarFixture fx;
};

TEST_F(SearchBoxTest, EnginesInUseFillTheMenuAndTheirPositionChoosesTheAddress) {
    StartWithEngines1And3();
    EXPECT_EQ(fx.toolbar.SearchMenu(), (Texts{"Search Alpha", "Search Gamma"}));
    fx.view.searchText = "cats";
    fx.toolbar.ButtonMenuClick("", "search", 2);
    EXPECT_EQ(fx.browser->navigations, Texts{"http://gamma.example/s?k=cats"});
    EXPECT_EQ(fx.Text(kSearch, "LastSearchIndex"), "2");
    EXPECT_EQ(fx.state.m_searchIndex, 2);
    EXPECT_EQ(fx.view.searchTooltip, "Search Gamma");
}

TEST_F(SearchBoxTest, TheQueryIsEncodedWhereItWouldChangeTheAddressAndRememberedAsTyped) {
    StartWithEngines1And3();
    const struct {
        std::string typed;
        std::string sent;
    } cases[] = {
        {"a b&c", "a%20b%26c"},
        {"C++", "C%2B%2B"},
        {"50%", "50%25"},
        {"#1", "%231"},
        {"what?x=1;y", "what%3Fx%3D1%3By"},
        {"%20", "%2520"},  // typed escapes are the user's text, not escapes
        {"tab\there\r\n\x7f\x01", "tab%09here%0D%0A%7F%01"},
        {"<\"quoted\"> {a|b} [c] \\d^`", "%3C%22quoted%22%3E%20%7Ba%7Cb%7D%20%5Bc%5D%20%5Cd%5E%60"},
        {"Az09-._~!$'()*,/:@", "Az09-._~!$'()*,/:@"},
        // Beyond ASCII: percent-encoded UTF-8, as search engines expect.
        {"Zürich 東京 Ж", "Z%C3%BCrich%20%E6%9D%B1%E4%BA%AC%20%D0%96"},
        {"αθήνα", "%CE%B1%CE%B8%CE%AE%CE%BD%CE%B1"},
        {"𐐀%", "%F0%90%90%80%25"},
    };
    for (const auto& c : cases) {
        Enter(c.typed);
        ASSERT_FALSE(fx.browser->navigations.empty());
        EXPECT_EQ(fx.browser->navigations.back(), "http://alpha.example/?q=" + c.sent) << c.typed;
        EXPECT_EQ(fx.view.history.front(), c.typed);
    }
    EXPECT_EQ(fx.browser->navigations.size(), std::size(cases));
    EXPECT_EQ(StoredHistory().front(), cases[std::size(cases) - 1].typed);
    // "LastSearchIndex" was missing: position 1 is used and stored.
    EXPECT_EQ(fx.Text(kSearch, "LastSearchIndex"), "1");
    EXPECT_EQ(fx.state.m_searchIndex, 1);
}

TEST_F(SearchBoxTest, TheStoredIndexChoosesTheEngineAndTheTooltip) {
    fx.SetText(kSearch, "LastSearchIndex", "2");
    StartWithEngines1And3();
    EXPECT_EQ(fx.view.searchTooltip, "Search Gamma");
    Enter("x");
    EXPECT_EQ(fx.browser->navigations, Texts{"http://gamma.example/s?k=x"});
}

TEST_F(SearchBoxTest, UnusableStoredIndexes) {
    struct Case {
        const char* stored;
        int16_t index;
        bool navigates;
    };
    for (const Case& c :
         {Case{"", -1, false}, Case{"99999", 0, true}, Case{"abc", 0, true}, Case{"7", 7, false}}) {
        fakes::ToolbarFixture f;
        f.AddSearchEngine(1, "Alpha", "http://alpha.example/?q=", true);
        f.SetText(kSearch, "LastSearchIndex", c.stored);
        f.toolbar.StartUp();
        EXPECT_EQ(f.state.m_searchIndex, c.index) << c.stored;
        EXPECT_EQ(f.view.searchTooltip, "Search the Web") << c.stored;
        f.AttachBrowser();
        f.view.searchText = "q";
        fakes::FakeEditField field;
        f.toolbar.TranslateKey({0x100, 13, 0}, field);
        EXPECT_EQ(f.browser->navigations.size(), c.navigates ? 1u : 0u) << c.stored;
        EXPECT_EQ(f.view.history, Texts{"q"}) << c.stored;  // the query enters the history all the same
    }
}

TEST_F(SearchBoxTest, WithoutEnginesEnterGoesToTheTypedTextAndTheButtonDoesNothing) {
    fx.toolbar.StartUp();
    fx.AttachBrowser();
    fx.view.searchText = "http://example.org/";
    fx.toolbar.ButtonClick("search");
    EXPECT_TRUE(fx.browser->navigations.empty());
    EXPECT_EQ(fx.state.m_openMenu, 2);
    Enter("http://example.org/a b?q=1&r=2#top");  // an address: nothing is encoded
    EXPECT_EQ(fx.browser->navigations, Texts{"http://example.org/a b?q=1&r=2#top"});
}

TEST_F(SearchBoxTest, HistoryKeepsTenMostRecentFirstWithoutDuplicates) {
    StartWithEngines1And3();
    for (int i = 1; i <= 11; ++i) Enter("q" + std::to_string(i));
    Texts expected;
    for (int i = 11; i >= 2; --i) expected.push_back("q" + std::to_string(i));
    EXPECT_EQ(fx.view.history, expected);
    EXPECT_EQ(StoredHistory(), expected);
    EXPECT_FALSE(fx.Text(kSearch, "LastSearch10").has_value());

    Enter("q5");  // moves to the top; nothing else is lost
    EXPECT_EQ(fx.view.history.front(), "q5");
    EXPECT_EQ(fx.view.history.size(), 10u);
    EXPECT_EQ(std::count(fx.view.history.begin(), fx.view.history.end(), "q5"), 1);
    EXPECT_EQ(fx.view.history.back(), "q2");
    Enter("Q5");  // another letter case is another query
    EXPECT_EQ(fx.view.history[0], "Q5");
    EXPECT_EQ(fx.view.history[1], "q5");
    EXPECT_EQ(StoredHistory(), fx.view.history);
}

TEST_F(SearchBoxTest, HistoryIsLoadedUntilTheFirstMissingEntry) {
    fx.SetText(kSearch, "LastSearch0", "new");
    fx.SetText(kSearch, "LastSearch1", "old");
    fx.SetText(kSearch, "LastSearch3", "lost");
    fx.toolbar.StartUp();
    EXPECT_EQ(fx.view.history, (Texts{"new", "old"}));
}

// The toolbar window makes its search box once the browser is idle: the history waits for it, and a
// search that comes first finishes the start-up, so the stored history is added to, never written over.
TEST_F(SearchBoxTest, TheHistoryWaitsForTheRestOfTheStartUpAndAnEarlySearchKeepsIt) {
    fx.AddSearchEngine(1, "Alpha", "http://alpha.example/?q=", true);
    fx.SetText(kSearch, "LastSearch0", "older");
    fx.toolbar.BeginStartUp();
    fx.AttachBrowser();
    EXPECT_TRUE(fx.view.history.empty());
    Enter("new");
    EXPECT_EQ(fx.view.history, (Texts{"new", "older"}));
    EXPECT_EQ(StoredHistory(), (Texts{"new", "older"}));
    EXPECT_FALSE(fx.toolbar.StartUpPending());

    fakes::ToolbarFixture idle;  // the usual order: the rest of the start-up, then searches
    idle.SetText(kSearch, "LastSearch0", "older");
    idle.toolbar.BeginStartUp();
    idle.toolbar.FinishStartUp();
    EXPECT_EQ(idle.view.history, Texts{"older"});
}

// A search box whose history was never read must not write what little it holds over the stored one.
TEST_F(SearchBoxTest, ASearchBoxThatNeverReadTheHistoryLeavesTheStoredOne) {
    fx.SetText(kSearch, "LastSearch0", "older");
    fx.toolbar.Search().AddToHistory("new");
    EXPECT_EQ(StoredHistory(), Texts{"older"});
}

TEST_F(SearchBoxTest, AHistoryOfMoreThanTenEntriesLoadsTheTenNewestAndIsMendedByTheNextSearch) {
    for (int i = 0; i < 12; ++i)
        fx.SetText(kSearch, "LastSearch" + std::to_string(i), "q" + std::to_string(i));
    fx.toolbar.StartUp();
    ASSERT_EQ(fx.view.history.size(), 10u);
    EXPECT_EQ(fx.view.history.front(), "q0");
    EXPECT_EQ(fx.view.history.back(), "q9");
    fx.AttachBrowser();
    Enter("new");
    EXPECT_EQ(fx.view.history.size(), 10u);
    EXPECT_EQ(StoredHistory(), fx.view.history);
    EXPECT_FALSE(fx.Text(kSearch, "LastSearch11").has_value());
}

TEST_F(SearchBoxTest, AStoredHistoryWithRepeatsLoadsEachQueryOnce) {
    const Texts stored = {"a", "b", "a", "A", std::string("b\0x", 3), "c"};
    for (size_t i = 0; i < stored.size(); ++i)
        fx.SetText(kSearch, "LastSearch" + std::to_string(i), stored[i]);
    fx.toolbar.StartUp();
    EXPECT_EQ(fx.view.history, (Texts{"a", "b", "A", "c"}));
    fx.AttachBrowser();
    Enter("b");
    EXPECT_EQ(fx.view.history, (Texts{"b", "a", "A", "c"}));
    EXPECT_EQ(StoredHistory(), fx.view.history);
}

TEST_F(SearchBoxTest, PickingAHistoryEntrySearchesAndLeavesTheHistory) {
    fx.SetText(kSearch, "LastSearch0", "new");
    fx.SetText(kSearch, "LastSearch1", "old");
    StartWithEngines1And3();
    fx.view.searchText = "old";
    fx.view.selection = 1;
    fx.toolbar.HistoryClick();
    EXPECT_EQ(fx.browser->navigations, Texts{"http://alpha.example/?q=old"});
    EXPECT_EQ(fx.view.history, (Texts{"new", "old"}));
}

TEST_F(SearchBoxTest, EmptyTextIsNotRemembered) {
    StartWithEngines1And3();
    Enter("");
    EXPECT_TRUE(fx.view.history.empty());
    EXPECT_EQ(fx.browser->navigations, Texts{"http://alpha.example/?q="});
}

TEST_F(SearchBoxTest, MissingUrlOrNameOfAnEngineInUse) {
    fx.AddSearchEngine(1, "Alpha", "http://alpha.example/?q=", true);
    fx.SetText(kSearch, "2Use", "True");
    fx.SetText(kSearch, "2Name", "NoUrl");
    fx.SetText(kSearch, "3Use", "True");
    fx.SetText(kSearch, "3URL", "http://gamma.example/?q=");
    fx.AddSearchEngine(4, "Delta", "http://delta.example/?q=", true);
    fx.toolbar.StartUp();
    // Engine 2 keeps engine 1's address; engine 3 has no name, which ends loading after it.
    EXPECT_EQ(fx.toolbar.SearchMenu(), (Texts{"Search Alpha", "Search NoUrl", "Search NoUrl"}));
    EXPECT_EQ(fx.toolbar.Search().SearchUrls(),
              (Texts{"http://alpha.example/?q=", "http://alpha.example/?q=", "http://gamma.example/?q="}));
}

TEST_F(SearchBoxTest, SearchesWithoutABrowserOrStoreDoNotFail) {
    fx.AddSearchEngine(1, "Alpha", "http://alpha.example/?q=", true);
    fx.toolbar.StartUp();  // no browser attached
    fx.store.denyWrites = true;
    Enter("x");
    EXPECT_EQ(fx.view.history, Texts{"x"});
    EXPECT_EQ(fx.state.m_searchIndex, 1);
}

// A browser at low integrity may write only its own corner of the registry: the history and the current
// engine go there, starting from the store's, and the next window of such a browser finds them; the store
// itself and the engines' addresses are left alone. A browser the store lets write never uses that corner.
TEST_F(SearchBoxTest, ABrowserTheStoreRefusesKeepsItsHistoryInItsOwnCorner) {
    fx.SetText(kSearch, "LastSearch0", "older");
    fx.SetText(kSearch, "LastSearchIndex", "1");
    fx.store.denyWrites = true;
    fx.store.writableBelow = "Software\\AppDataLow";
    StartWithEngines1And3();
    EXPECT_TRUE(fx.state.m_storeRefused);
    EXPECT_EQ(fx.view.history, Texts{"older"});   // read from the store while the corner is empty
    fx.toolbar.ButtonMenuClick("", "search", 2);  // engine 2 becomes the current one
    Enter("newer");
    EXPECT_EQ(fx.browser->navigations.back(), "http://gamma.example/s?k=newer");
    EXPECT_EQ(fx.Text(kLowSearch, "LastSearch0"), "newer");
    EXPECT_EQ(fx.Text(kLowSearch, "LastSearch1"), "older");
    EXPECT_EQ(fx.Text(kLowSearch, "LastSearchIndex"), "2");
    EXPECT_EQ(StoredHistory(), Texts{"older"});
    EXPECT_EQ(fx.Text(kSearch, "LastSearchIndex"), "1");

    fakes::ToolbarFixture next;  // the browser's next window, reading what this one kept
    next.store = fx.store;
    next.toolbar.StartUp();
    EXPECT_EQ(next.view.history, (Texts{"newer", "older"}));
    EXPECT_EQ(next.state.m_searchIndex, 2);

    fakes::ToolbarFixture shown;  // a window whose start-up finishes once its browser is idle
    shown.store = fx.store;
    shown.toolbar.BeginStartUp();
    shown.toolbar.FinishStartUp();
    EXPECT_TRUE(shown.state.m_storeRefused);
    EXPECT_EQ(shown.view.history, (Texts{"newer", "older"}));
    EXPECT_EQ(shown.state.m_searchIndex, 2);

    fakes::ToolbarFixture medium;  // a browser the store lets write: its own history, its own index
    medium.store = fx.store;
    medium.store.denyWrites = false;
    medium.toolbar.StartUp();
    EXPECT_FALSE(medium.state.m_storeRefused);
    EXPECT_EQ(medium.view.history, Texts{"older"});
    EXPECT_EQ(medium.state.m_searchIndex, 1);
}

// In Protected Mode the history and the current engine go where the browser lets it write (its writable
// part of the user's registry), starting from the store's; the store is never written, so it is never
// copied into the browser's virtual store. Without such a place they last for the window.
TEST_F(SearchBoxTest, InProtectedModeTheHistoryGoesWhereTheBrowserLetsItWrite) {
    for (const bool givesWriteable : {true, false}) {
        SCOPED_TRACE(givesWriteable);
        fakes::ToolbarFixture f;
        f.SetText(kSearch, "LastSearch0", "older");
        f.SetText(kSearch, "LastSearchIndex", "1");
        f.AddSearchEngine(1, "Alpha", "http://alpha.example/?q=", true);
        f.AddSearchEngine(2, "Beta", "http://beta.example/?q=", true);
        f.process.answer = ProtectedModeAnswer::Protected;
        f.process.givesWriteable = givesWriteable;
        const auto storeBefore = f.store.Contents(schema::kStoreRoot, kSearch);
        f.toolbar.StartUp();
        f.AttachBrowser();
        EXPECT_EQ(f.view.history, Texts{"older"});
        f.toolbar.ButtonMenuClick("", "search", 2);
        f.view.searchText = "newer";
        f.view.selection = -1;
        fakes::FakeEditField field;
        f.toolbar.TranslateKey({0x100, 13, 0}, field);
        EXPECT_EQ(f.browser->navigations.back(), "http://beta.example/?q=newer");
        EXPECT_EQ(f.view.history, (Texts{"newer", "older"}));
        EXPECT_EQ(f.store.Contents(schema::kStoreRoot, kSearch), storeBefore);
        EXPECT_FALSE(f.store.HasKey(schema::kStoreRoot, kLowSearch));
        const auto low = f.process.lowStore.Contents(schema::kStoreRoot, kSearch);
        if (!givesWriteable) {
            EXPECT_TRUE(low.empty());
            continue;
        }
        EXPECT_EQ(low.at("LastSearch0"), "newer");
        EXPECT_EQ(low.at("LastSearch1"), "older");
        EXPECT_EQ(low.at("LastSearchIndex"), "2");

        fakes::ToolbarFixture next;  // the browser's next window reads what this one kept
        next.store = f.store;
        next.process.answer = ProtectedModeAnswer::Protected;
        next.process.lowStore = f.process.lowStore;
        next.AddSearchEngine(1, "Alpha", "http://alpha.example/?q=", true);
        next.toolbar.StartUp();
        EXPECT_EQ(next.view.history, (Texts{"newer", "older"}));
        EXPECT_EQ(next.state.m_searchIndex, 2);
    }
}

TEST_F(SearchBoxTest, ABrowserTheStoreLetsWriteNeverTouchesTheLowIntegrityCorner) {
    StartWithEngines1And3();
    Enter("plain");
    EXPECT_EQ(StoredHistory(), Texts{"plain"});
    EXPECT_FALSE(fx.store.HasKey(schema::kStoreRoot, kLowSearch));
}

}  // namespace
}  // namespace velmora::toolbar
