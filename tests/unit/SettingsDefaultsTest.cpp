/*
 * Tests of the first-run writer against an in-memory store. On a store with no "First Time" in the
 * settings key, WriteDefaultSettings writes every setting, banner row and search row as text and
 * returns true. Where "First Time" is present, even when empty, or cannot be read, it writes
 * nothing and returns false. Values under names the defaults do not use survive. The fixture's Get
 * reads one value of the store root by key and name, and is empty when the value is absent.
 */
#include <gtest/gtest.h>

#include "fakes/MemoryRegistryStore.h"
#include "shared/Schema.h"
#include "shared/SettingsDefaults.h"

namespace velmora {
namespace {

using namespace schema;

class SettingsDefaultsTest : public ::testing::Test {
  protected:
    std::optional<std::string> Get(std::string_view key, const std::string& name) {
        return store.Text(kStoreRoot, std::string(key), name);
    }
    fakes::MemoryRegistryStore store;
};

TEST_F(SettingsDefaultsTest, FirstRunWritesEveryDefaultAsText) {
    ASSERT_TRUE(WriteDefaultSettings(store, "C:\\Velmora"));
    const std::pair<const char*, const char*> settings[] = {
        {"chkBeep", "0"},       {"chkPlaySound", "1"},  {"chkStartup", "1"},
        {"chkStopAds", "True"}, {"chkStopPop", "True"}, {"chkTray", "1"},
        {"txtPause", "5000"},   {"txtSpeed", "1000"},   {"SoundFile", "C:\\Velmora\\Arc.wav"},
        {"Startup", "RunOnly"}, {"Pause Key", "Shift"}, {"First Time", "True"},
    };
    for (const auto& [name, text] : settings) EXPECT_EQ(Get(kSettingsKey, name), text) << name;
    // The count equals the twelve pairs above, so the defaults write no setting outside this list.
    EXPECT_EQ(store.ValueCount(kStoreRoot, std::string(kSettingsKey)), std::size(settings));

    EXPECT_EQ(Get(kBannersKey, "1Name"), "Full Banner");
    EXPECT_EQ(Get(kBannersKey, "1Width"), "468");
    EXPECT_EQ(Get(kBannersKey, "1Height"), "60");
    EXPECT_EQ(Get(kBannersKey, "1Use"), "True");
    EXPECT_EQ(Get(kBannersKey, "4Name"), "Button");
    EXPECT_EQ(Get(kBannersKey, "4Width"), "88");
    EXPECT_EQ(Get(kBannersKey, "4Height"), "31");
    EXPECT_EQ(Get(kBannersKey, "4Use"), "False");
    // Sixteen values fit four rows of the four suffixes Name, Width, Height and Use checked on
    // rows 1 and 4.
    EXPECT_EQ(store.ValueCount(kStoreRoot, std::string(kBannersKey)), 16u);

    const std::pair<const char*, const char*> paths[] = {
        {"Yahoo", "/bin/search?p="},
        {"Alta Vista", "/sites/search/web?q="},
        {"MSN", "/results.asp?RS=CHECKED&FORM=MSNH&v=1&q="},
        {"Google", "/search?q="},
        {"Teoma", "/search?q="},
        {"Overture", "/d/search/?type=home&tm=1&Keywords="},
    };
    // Search rows are numbered from 1 in the order of paths, so each value name is the row number
    // followed by a suffix, as in "3Name" for Alta Vista's neighbour Teoma being row 5.
    int row = 1;
    for (const auto& [name, path] : paths) {
        std::string n = std::to_string(row++);
        EXPECT_EQ(Get(kSearchKey, n + "Name"), name);
        EXPECT_EQ(Get(kSearchKey, n + "Use"), "True");
        // Written as "Url", read by the settings window as "URL": one value.
        auto url = Get(kSearchKey, n + "URL");
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->rfind("http://", 0), 0u) << *url;
        EXPECT_TRUE(url->ends_with(path)) << *url;
        // Being longer than prefix plus path leaves at least one host character between them: for
        // "/search?q=" the URL needs more than 7 + 10 = 17 characters.
        EXPECT_GT(url->size(), std::string("http://").size() + std::string(path).size()) << "host missing";
    }
}

TEST_F(SettingsDefaultsTest, AnInitialisedStoreIsLeftAlone) {
    store.SetText(kStoreRoot, std::string(kSettingsKey), "First Time", "");  // empty still counts
    store.SetText(kStoreRoot, std::string(kSettingsKey), "txtSpeed", "300");
    EXPECT_FALSE(WriteDefaultSettings(store, "C:\\Velmora"));
    EXPECT_EQ(Get(kSettingsKey, "txtSpeed"), "300");
    // Two values are the ones set above, so no default was added beside them.
    EXPECT_EQ(store.ValueCount(kStoreRoot, std::string(kSettingsKey)), 2u);
    EXPECT_FALSE(store.HasKey(kStoreRoot, std::string(kBannersKey)));
}

TEST_F(SettingsDefaultsTest, AStoreThatCannotBeReadNowGetsNoDefaults) {
    // The key cannot be opened (1) or "First Time" cannot be queried (2): that is not a new store.
    for (int failCall : {1, 2}) {
        fakes::MemoryRegistryStore users;
        users.SetText(kStoreRoot, std::string(kSettingsKey), "First Time", "True");
        users.SetText(kStoreRoot, std::string(kSettingsKey), "txtSpeed", "300");
        // Counting restarts here, so failCall 1 and 2 are the writer's own first and second calls.
        users.calls = 0;
        users.failCall = failCall;
        EXPECT_FALSE(WriteDefaultSettings(users, "C:")) << failCall;
        EXPECT_EQ(users.Text(kStoreRoot, std::string(kSettingsKey), "txtSpeed"), "300") << failCall;
        EXPECT_FALSE(users.HasKey(kStoreRoot, std::string(kBannersKey))) << failCall;
        // Once the store answers again it is seen as initialised, as it is.
        users.failCall = 0;
        // With every call answering, the "First Time" set above is found and again nothing is
        // written.
        EXPECT_FALSE(WriteDefaultSettings(users, "C:")) << failCall;
    }
}

TEST_F(SettingsDefaultsTest, FirstRunKeepsValuesOfOtherNamesAndOverwritesTheSameNames) {
    store.SetText(kStoreRoot, std::string(kExcludeKey), "0", "http://mine.example");
    store.SetText(kStoreRoot, std::string(kSearchKey), "7Name", "Extra");
    store.SetText(kStoreRoot, std::string(kSettingsKey), "txtSpeed", "300");
    // "0" in Exclude and "7Name" beyond the six search rows are names the defaults never write, so
    // they stay, while txtSpeed is overwritten with 1000.
    ASSERT_TRUE(WriteDefaultSettings(store, "D:"));
    EXPECT_EQ(Get(kExcludeKey, "0"), "http://mine.example");
    EXPECT_EQ(Get(kSearchKey, "7Name"), "Extra");
    EXPECT_EQ(Get(kSettingsKey, "txtSpeed"), "1000");
    // The first call wrote "First Time", so the store now counts as initialised.
    EXPECT_FALSE(WriteDefaultSettings(store, "D:"));
}

TEST_F(SettingsDefaultsTest, AStoreThatCannotBeWrittenIsNotReportedAndRepeatsNextTime) {
    store.denyWrites = true;
    // The result tells that the store looked new, not that any write landed.
    EXPECT_TRUE(WriteDefaultSettings(store, "C:"));
    store.denyWrites = false;
    EXPECT_TRUE(WriteDefaultSettings(store, "C:"));  // "First Time" was never written
    EXPECT_EQ(Get(kSettingsKey, "First Time"), "True");
}

}  // namespace
}  // namespace velmora
