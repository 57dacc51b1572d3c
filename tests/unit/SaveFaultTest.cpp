// A store that fails one call, for every call of the configuration manager's start (first-run defaults,
// load), an edit and OK, and of a toolbar's start, a search, the banner switch and its end: nothing escapes,
// the readers fall back, and every list (and every single setting) in the store afterwards is either what
// it was or what a run without the fault leaves, never a mixture.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fakes/ConfigFakes.h"
#include "fakes/ToolbarFakes.h"
#include "shared/Schema.h"
#include "shared/SettingsDefaults.h"

namespace velmora {
namespace {

using Contents = std::map<std::string, std::string, fakes::NoCaseLess>;
constexpr RootKey kUser = schema::kStoreRoot;
const std::string kSettings(schema::kSettingsKey);
const std::string kExclude(schema::kExcludeKey);
const std::string kBanners(schema::kBannersKey);
const std::string kSearch(schema::kSearchKey);

// The keys of the store as they stand after one run.
struct Store {
    Contents settings, exclude, banners, search;
    int calls = 0;

    static Store Of(const fakes::MemoryRegistryStore& store) {
        return {store.Contents(kUser, kSettings), store.Contents(kUser, kExclude),
                store.Contents(kUser, kBanners), store.Contents(kUser, kSearch), store.calls};
    }
    void CopyInto(fakes::MemoryRegistryStore& store) const {
        for (const auto& [path, contents] : {std::pair{&kSettings, &settings}, std::pair{&kExclude, &exclude},
                                             std::pair{&kBanners, &banners}, std::pair{&kSearch, &search}}) {
            for (const auto& [name, text] : *contents) store.SetText(kUser, *path, name, text);
        }
    }
};

void Put(fakes::MemoryRegistryStore& store, const std::string& key, const std::string& name,
         const std::string& text) {
    store.SetText(kUser, key, name, text);
}

void PutRow(fakes::MemoryRegistryStore& store, const std::string& key, int n,
            std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [suffix, text] : values) Put(store, key, schema::RowValueName(n, suffix), text);
}

// A user's store, different from the first-run defaults wherever it can be.
void FillUsersStore(fakes::MemoryRegistryStore& store) {
    for (const auto& [name, text] :
         std::initializer_list<std::pair<const char*, const char*>>{{"First Time", "True"},
                                                                    {"chkBeep", "1"},
                                                                    {"chkPlaySound", "0"},
                                                                    {"txtSpeed", "400"},
                                                                    {"txtPause", "3000"},
                                                                    {"Pause Key", "F8"},
                                                                    {"SoundFile", "C:\\Sounds\\pop.wav"},
                                                                    {"Startup", "Manual"},
                                                                    {"chkStopAds", "True"}}) {
        Put(store, kSettings, name, text);
    }
    for (int i = 0; i < 3; ++i)
        Put(store, kExclude, std::to_string(i), "http://kept" + std::to_string(i) + ".example");
    PutRow(store, kBanners, 1,
           {{"Name", "Full Banner"}, {"Width", "468"}, {"Height", "60"}, {"Use", "False"}});
    PutRow(store, kBanners, 2,
           {{"Name", "Half Banner"}, {"Width", "234"}, {"Height", "60"}, {"Use", "True"}});
    PutRow(store, kBanners, 3,
           {{"Name", "Quarter Banner"}, {"Width", "120"}, {"Height", "60"}, {"Use", "True"}});
    PutRow(store, kBanners, 4, {{"Name", "Button"}, {"Width", "88"}, {"Height", "31"}, {"Use", "False"}});
    PutRow(store, kBanners, 5, {{"Name", "Sky"}, {"Width", "120"}, {"Height", "600"}, {"Use", "True"}});
    PutRow(store, kSearch, 1, {{"Name", "One"}, {"URL", "http://one.example/?q="}, {"Use", "True"}});
    PutRow(store, kSearch, 2, {{"Name", "Two"}, {"URL", "http://two.example/?q="}, {"Use", "False"}});
    PutRow(store, kSearch, 3, {{"Name", "Three"}, {"URL", "http://three.example/?q="}, {"Use", "True"}});
    Put(store, kSearch, "LastSearchIndex", "2");
    for (int i = 0; i < 4; ++i)
        Put(store, kSearch, "LastSearch" + std::to_string(i), std::string(1, 'd' - i));
}

// Each value of the key is what it was or what the run without faults left.
void ExpectEachValueOldOrNew(const Contents& got, const Contents& old, const Contents& clean, int k,
                             const char* what) {
    Contents names = old;
    names.insert(clean.begin(), clean.end());
    names.insert(got.begin(), got.end());
    for (const auto& [name, unused] : names) {
        auto value = [&name](const Contents& c) {
            return c.count(name) ? c.at(name) : std::string("<none>");
        };
        EXPECT_TRUE(value(got) == value(old) || value(got) == value(clean))
            << what << " " << name << " is " << value(got) << " after failing call " << k;
    }
}

// A list is one thing: the whole key as it was or as the run without faults left it.
void ExpectOldOrNew(const Contents& got, const Contents& old, const Contents& clean, int k,
                    const char* what) {
    EXPECT_TRUE(got == old || got == clean) << what << " is a mixture after failing call " << k;
}

Contents Only(const Contents& all, const std::string& prefix) {
    Contents part;
    for (const auto& [name, text] : all) {
        if (name.rfind(prefix, 0) == 0 &&
            name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            part[name] = text;
    }
    return part;
}

// ---- The configuration manager ----

template <typename Fill>
Store RunConfigManager(int failCall, Fill fill) {
    fakes::ConfigFixture f;
    fill(f.store);
    f.store.calls = 0;
    f.store.failCall = failCall;
    EXPECT_NO_THROW({
        f.Create();
        // The user adds a site, removes the added banner size and switches an engine off, then OK.
        f.controls.lstExclude.items.push_back("http://new.example");
        auto& banners = f.controls.lvwBanners.rows;
        if (banners.size() > 4) banners.erase(banners.begin() + 4);
        if (!f.controls.lvwSearchURLs.rows.empty()) f.controls.lvwSearchURLs.rows[0].checked = false;
        f.window->cmdOK_Click();
    }) << "failing call "
       << failCall;
    return Store::Of(f.store);
}

TEST(SaveFaultTest, ConfigurationManagerStartAndOkOverAUsersStore) {
    fakes::MemoryRegistryStore users;
    FillUsersStore(users);
    const Store old = Store::Of(users);
    const Store clean = RunConfigManager(0, FillUsersStore);
    ASSERT_NE(clean.exclude, old.exclude) << "the run changes every list";
    ASSERT_NE(clean.banners, old.banners);
    ASSERT_NE(clean.search, old.search);
    ASSERT_GT(clean.calls, 50);
    for (int k = 1; k <= clean.calls; ++k) {
        const Store got = RunConfigManager(k, FillUsersStore);
        ExpectOldOrNew(got.exclude, old.exclude, clean.exclude, k, "Exclude");
        ExpectOldOrNew(got.banners, old.banners, clean.banners, k, "Banners");
        ExpectOldOrNew(got.search, old.search, clean.search, k, "Search");
        // No first-run defaults over the user's settings, and no setting the window could not read
        // written over with what the window showed instead.
        ExpectEachValueOldOrNew(got.settings, old.settings, clean.settings, k, "Settings");
    }
}

TEST(SaveFaultTest, ConfigurationManagerFirstStartOnAnEmptyStore) {
    const auto empty = [](fakes::MemoryRegistryStore&) {};
    const Store clean = RunConfigManager(0, empty);
    ASSERT_EQ(clean.settings.count("First Time"), 1u);
    for (int k = 1; k <= clean.calls; ++k) {
        const Store got = RunConfigManager(k, empty);
        ExpectOldOrNew(got.exclude, {}, clean.exclude, k, "Exclude");
        // Whatever the fault cost, the next start finds a store its readers can work with.
        fakes::ConfigFixture next;
        got.CopyInto(next.store);
        EXPECT_NO_THROW(next.Create()) << "failing call " << k;
        EXPECT_EQ(next.store.Text(kUser, kSettings, "First Time"), "True") << "failing call " << k;
    }
}

// ---- The toolbar ----

Store RunToolbar(int failCall, std::vector<std::string>* history = nullptr) {
    fakes::ToolbarFixture fx;
    FillUsersStore(fx.store);
    fx.store.calls = 0;
    fx.store.failCall = failCall;
    EXPECT_NO_THROW({
        fx.toolbar.StartUp();
        fx.AttachBrowser();
        // Every reader fell back to something usable.
        const auto& sizes = fx.toolbar.Banners().Sizes();
        EXPECT_TRUE(!sizes || !sizes->empty());
        EXPECT_FALSE(fx.toolbar.Search().SearchUrls().empty());
        EXPECT_LE(fx.view.history.size(), 10u);

        fx.view.searchText = "e";
        fx.toolbar.DoSearch(fx.state.m_searchIndex);
        fx.toolbar.ButtonMenuClick("banner", "config", 1);
        fx.toolbar.BeforeNavigate2("http://next.example/", true);
        fx.toolbar.ShutDown();
    }) << "failing call "
       << failCall;
    if (history) *history = fx.view.history;
    return Store::Of(fx.store);
}

TEST(SaveFaultTest, ToolbarStartSearchBannerSwitchAndEnd) {
    fakes::MemoryRegistryStore users;
    FillUsersStore(users);
    const Store old = Store::Of(users);
    std::vector<std::string> cleanHistory;
    const Store clean = RunToolbar(0, &cleanHistory);
    ASSERT_EQ(cleanHistory, (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    const Contents oldHistory = Only(old.search, "LastSearch");
    const Contents cleanStored = Only(clean.search, "LastSearch");
    ASSERT_NE(oldHistory, cleanStored);
    for (int k = 1; k <= clean.calls; ++k) {
        const Store got = RunToolbar(k);
        ExpectOldOrNew(Only(got.search, "LastSearch"), oldHistory, cleanStored, k, "The search history");
        // The toolbar writes no other list.
        EXPECT_EQ(got.banners, old.banners) << "failing call " << k;
        EXPECT_EQ(got.exclude, old.exclude) << "failing call " << k;
        ExpectEachValueOldOrNew(got.settings, old.settings, clean.settings, k, "Settings");
    }
}

}  // namespace
}  // namespace velmora
