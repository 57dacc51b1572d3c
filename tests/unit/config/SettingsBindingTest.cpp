// Loading the store into the settings window and saving it back.
#include <gtest/gtest.h>

#include "fakes/ConfigFakes.h"
#include "shared/Schema.h"
#include "shared/SettingsDefaults.h"

namespace velmora::config {
namespace {

using fakes::ConfigFixture;
constexpr RootKey kUser = RootKey::CurrentUser;
const std::string kSettings(schema::kSettingsKey);
const std::string kExclude(schema::kExcludeKey);
const std::string kBanners(schema::kBannersKey);
const std::string kSearch(schema::kSearchKey);
const std::string kRun(schema::kRunKey);

class Binding : public ::testing::Test {
  protected:
    ConfigFixture f;
    void Set(const std::string& key, const std::string& name, const std::string& text) {
        f.store.SetText(kUser, key, name, text);
    }
    std::optional<std::string> Get(const std::string& key, const std::string& name) {
        return f.store.Text(kUser, key, name);
    }
};

TEST_F(Binding, FreshStoreShowsFirstRunDefaultsWithApplyDisabled) {
    f.Create();
    auto& c = f.controls;
    EXPECT_EQ(c.chkBeep.value, 0);
    EXPECT_EQ(c.chkPlaySound.value, 1);
    EXPECT_EQ(c.txtPause.text, "5");
    EXPECT_EQ(c.txtSpeed.text, "6");
    EXPECT_EQ(c.cboPauseKey.text, "Shift");
    ASSERT_EQ(c.lvwBanners.rows.size(), 4u);
    EXPECT_EQ(c.lvwBanners.rows[0].text, "Full Banner");
    EXPECT_EQ(c.lvwBanners.rows[0].sub1, "468");
    EXPECT_EQ(c.lvwBanners.rows[0].sub2, "60");
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(c.lvwBanners.rows[i].checked, i == 0) << i;
    ASSERT_EQ(c.lvwSearchURLs.rows.size(), 6u);
    for (const auto& row : c.lvwSearchURLs.rows) EXPECT_TRUE(row.checked) << row.text;
    EXPECT_EQ(c.lvwSearchURLs.rows[3].text, "Google");
    EXPECT_EQ(c.lvwSearchURLs.rows[3].sub1, "http://www.google.com/search?q=");
    EXPECT_TRUE(c.lstExclude.items.empty());
    EXPECT_TRUE(c.optLoadWithKiller.value);
    EXPECT_FALSE(c.optStartup.value || c.optLoadFromMenu.value);
    EXPECT_EQ(f.window->SoundFile(), "C:\\Program Files\\Velmora\\Arc.wav");
    EXPECT_TRUE(c.cmdTestSound.enabled);
    EXPECT_FALSE(c.cmdApply.enabled);
    EXPECT_FALSE(f.window->Loading());
}

TEST_F(Binding, ColumnsSizedFromTheListWidth) {
    f.Create();
    EXPECT_EQ(f.controls.lvwBanners.columnWidths, (std::map<int32_t, int32_t>{{0, 200}, {1, 96}, {2, 96}}));
    EXPECT_EQ(f.controls.lvwSearchURLs.columnWidths, (std::map<int32_t, int32_t>{{0, 120}, {1, 272}}));
}

TEST_F(Binding, SpeedConversions) {
    f.Create();
    f.controls.txtSpeed.text = "10";
    f.window->SaveAllSettings();
    EXPECT_EQ(Get(kSettings, "txtSpeed"), "200");
    f.controls.txtSpeed.text = "1";
    f.window->SaveAllSettings();
    EXPECT_EQ(Get(kSettings, "txtSpeed"), "2000");
    Set(kSettings, "txtSpeed", "1500");
    f.window->LoadAllSettings();
    EXPECT_EQ(f.controls.txtSpeed.text, "6");
    f.window->SaveAllSettings();
    EXPECT_EQ(Get(kSettings, "txtSpeed"), "1000");
}

TEST_F(Binding, PauseConversions) {
    f.Create();
    f.controls.txtPause.text = "2.5";
    f.window->SaveAllSettings();
    EXPECT_EQ(Get(kSettings, "txtPause"), "2000");
    Set(kSettings, "txtPause", "2500");
    f.window->LoadAllSettings();
    EXPECT_EQ(f.controls.txtPause.text, "2.5");
}

TEST_F(Binding, NonNumbersAndOverflowLeaveTheStoredValue) {
    f.Create();
    f.controls.txtPause.text = "abc";
    f.controls.txtSpeed.text = "";
    f.window->SaveAllSettings();
    EXPECT_EQ(Get(kSettings, "txtPause"), "5000");
    EXPECT_EQ(Get(kSettings, "txtSpeed"), "1000");
    f.controls.txtPause.text = "9999999";
    f.window->SaveAllSettings();
    EXPECT_EQ(Get(kSettings, "txtPause"), "5000");
}

TEST_F(Binding, ExcludeListRewrittenWithoutLeftovers) {
    for (int i = 0; i < 5; ++i) Set(kExclude, std::to_string(i), "http://site" + std::to_string(i));
    f.Create();
    ASSERT_EQ(f.controls.lstExclude.items.size(), 5u);
    auto& items = f.controls.lstExclude.items;
    items.erase(items.begin() + 3);
    items.erase(items.begin() + 1);
    f.window->SaveAllSettings();
    EXPECT_EQ(f.store.ValueCount(kUser, kExclude), 3u);
    EXPECT_EQ(Get(kExclude, "0"), "http://site0");
    EXPECT_EQ(Get(kExclude, "1"), "http://site2");
    EXPECT_EQ(Get(kExclude, "2"), "http://site4");
    EXPECT_FALSE(Get(kExclude, "3"));
}

// An entry added to the store while the window is open (the toolbar's "always allow", through the engine)
// is shown when the window is activated and kept by its OK or Apply; what the user removed here stays
// removed, and an entry the user already added here is not listed twice.
TEST_F(Binding, AnExcludeEntryAddedWhileTheWindowIsOpenIsShownAndKept) {
    Set(kExclude, "0", "http://site0");
    Set(kExclude, "1", "http://site1");
    f.Create();
    auto& items = f.controls.lstExclude.items;
    items.erase(items.begin());                // removed by the user, not yet saved
    items.push_back("HTTP://TYPED.example/");  // added by the user, not yet saved
    Set(kExclude, "2", "http://allowed.example/");
    Set(kExclude, "3", "http://typed.example/");
    f.window->Activated();
    EXPECT_EQ(items,
              (std::vector<std::string>{"http://site1", "HTTP://TYPED.example/", "http://allowed.example/"}));
    EXPECT_FALSE(f.controls.cmdApply.enabled);    // the store has them already
    Set(kExclude, "4", "http://later.example/");  // added after the last look, before OK
    f.window->cmdOK_Click();
    EXPECT_EQ(f.store.ValueCount(kUser, kExclude), 4u);
    EXPECT_EQ(Get(kExclude, "0"), "http://site1");
    EXPECT_EQ(Get(kExclude, "1"), "HTTP://TYPED.example/");
    EXPECT_EQ(Get(kExclude, "2"), "http://allowed.example/");
    EXPECT_EQ(Get(kExclude, "3"), "http://later.example/");
    // Removed and saved, then allowed again: it comes back.
    items.erase(items.begin() + 2);
    f.window->SaveAllSettings();
    Set(kExclude, "3", "http://allowed.example/");
    f.window->mnuShowConfig_Click();
    EXPECT_EQ(items.back(), "http://allowed.example/");
}

// A store that cannot give its list whole changes nothing in the window.
TEST_F(Binding, AStoreThatFailsDuringTheMergeChangesNothing) {
    Set(kExclude, "0", "http://site0");
    f.Create();
    Set(kExclude, "1", "http://allowed.example/");
    f.store.calls = 0;
    f.store.failCall = 2;
    f.window->Activated();
    f.store.failCall = 0;
    EXPECT_EQ(f.controls.lstExclude.items, (std::vector<std::string>{"http://site0"}));
    f.window->Activated();
    EXPECT_EQ(f.controls.lstExclude.items,
              (std::vector<std::string>{"http://site0", "http://allowed.example/"}));
}

// Sites, banner sizes' and engines' names of every script load into the controls and are saved back as
// they were.
TEST_F(Binding, TextOfEveryScriptRoundTripsThroughTheStore) {
    const std::string texts[] = {"Zürich Ärger", "Журнал", "Αθήνα", "例え広告", "\U00010400\U0001F600"};
    WriteDefaultSettings(f.store, "C:\\x");
    for (size_t i = 0; i < std::size(texts); ++i) Set(kExclude, std::to_string(i), "http://" + texts[i]);
    Set(kBanners, "1Name", texts[0]);
    Set(kSearch, "1Name", texts[3]);
    Set(kSearch, "1URL", "http://" + texts[2] + "/?q=");
    f.Create();
    ASSERT_EQ(f.controls.lstExclude.items.size(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(f.controls.lstExclude.items[i], "http://" + texts[i]);
    EXPECT_EQ(f.controls.lvwBanners.rows.at(0).text, texts[0]);
    EXPECT_EQ(f.controls.lvwSearchURLs.rows.at(0).text, texts[3]);
    for (auto& row : f.controls.lvwSearchURLs.rows) row.text += " Ж";
    f.window->SaveAllSettings();
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(Get(kExclude, std::to_string(i)), "http://" + texts[i]);
    EXPECT_EQ(Get(kBanners, "1Name"), texts[0]);
    EXPECT_EQ(Get(kSearch, "1Name"), texts[3] + " Ж");
    EXPECT_EQ(Get(kSearch, "1URL"), "http://" + texts[2] + "/?q=");
}

TEST_F(Binding, DeletingAllBannersAndEnginesLeavesNoRows) {
    f.Create();
    f.controls.lvwBanners.rows.clear();
    f.controls.lvwSearchURLs.rows.clear();
    f.window->SaveAllSettings();
    EXPECT_EQ(f.store.ValueCount(kUser, kBanners), 0u);
    EXPECT_EQ(f.store.ValueCount(kUser, kSearch), 0u);
}

TEST_F(Binding, RowsWrittenWithTrueFalseAndTheUrlValueNamedOnce) {
    f.Create();
    f.controls.lvwSearchURLs.rows[0].checked = false;
    f.window->SaveAllSettings();
    EXPECT_EQ(Get(kSearch, "1Use"), "False");
    EXPECT_EQ(Get(kSearch, "2Use"), "True");
    EXPECT_EQ(Get(kSearch, "1URL"), "http://search.yahoo.com/bin/search?p=");
    EXPECT_EQ(f.store.ValueCount(kUser, kSearch), 18u);
    EXPECT_EQ(Get(kBanners, "4Width"), "88");
    EXPECT_EQ(Get(kBanners, "4Height"), "31");
}

TEST_F(Binding, LoadingTwiceGivesTheSameControlsAndKeepsApplyDisabled) {
    f.Create();
    const auto banners = f.controls.lvwBanners.rows.size();
    f.window->LoadAllSettings();
    f.window->LoadAllSettings();
    EXPECT_EQ(f.controls.lvwBanners.rows.size(), banners);
    EXPECT_EQ(f.controls.lvwSearchURLs.rows.size(), 6u);
    EXPECT_FALSE(f.controls.cmdApply.enabled);
}

TEST_F(Binding, MissingCheckBoxValueKeepsItsStateOthersStillLoad) {
    WriteDefaultSettings(f.store, "C:\\x");
    f.store.OpenKey(kUser, kSettings, KeyAccess::Write)->DeleteValue("chkPlaySound");
    Set(kSettings, "chkBeep", "1");
    f.controls.chkPlaySound.value = 0;
    f.Create();
    EXPECT_EQ(f.controls.chkBeep.value, 1);
    EXPECT_EQ(f.controls.chkPlaySound.value, 0);
}

TEST_F(Binding, DamagedStoreLoadsWhatItCanAndLosesNothingOnSave) {
    WriteDefaultSettings(f.store, "C:\\x");
    Set(kSettings, "chkBeep", "maybe");
    Set(kSettings, "chkPlaySound", "7");
    Set(kSettings, "txtSpeed", "fast");
    f.store.SetRaw(kUser, kSettings, "txtPause", RawValue{kRegBinary, std::string("\x01\x02", 2)});
    Set(kBanners, "2Use", "perhaps");
    f.store.OpenKey(kUser, kBanners, KeyAccess::Write)->DeleteValue("3Width");
    f.store.OpenKey(kUser, kSearch, KeyAccess::Write)->DeleteValue("2Use");
    f.Create();
    EXPECT_EQ(f.controls.txtSpeed.text, "6");  // kept as created
    EXPECT_EQ(f.controls.lvwBanners.rows.size(), 4u);
    EXPECT_FALSE(f.controls.lvwBanners.rows[1].checked);
    EXPECT_EQ(f.controls.lvwBanners.rows[2].sub1, "");
    EXPECT_EQ(f.controls.lvwSearchURLs.rows.size(), 2u);  // the row without "Use" is the last one read
    EXPECT_TRUE(f.messages.shown.empty());
    f.window->SaveAllSettings();
    // Rows beyond what was shown stay in the store.
    EXPECT_EQ(Get(kSearch, "3Name"), "MSN");
    EXPECT_EQ(Get(kSearch, "6Name"), "Overture");
}

TEST_F(Binding, ASoundFileOfAnotherTypeIsItsTextUpToTheFirstNul) {
    Set(kSettings, "First Time", "True");
    f.store.SetRaw(kUser, kSettings, "SoundFile", RawValue{kRegBinary, std::string("C:\\a.wav\0junk", 13)});
    f.Create();
    EXPECT_EQ(f.window->SoundFile(), "C:\\a.wav");  // what the sound call would play
    f.window->SaveAllSettings();
    EXPECT_EQ(f.Stored("SoundFile"), "C:\\a.wav");
}

TEST_F(Binding, PauseKeyAndSoundFileFallBack) {
    Set(kSettings, "First Time", "True");
    f.Create();
    EXPECT_EQ(f.controls.cboPauseKey.text, "Shift");
    EXPECT_EQ(f.window->SoundFile(), "");
    EXPECT_FALSE(f.controls.cmdTestSound.enabled);
}

// ---- The start-up option ----

TEST_F(Binding, StartupModesOnLoad) {
    struct Case {
        std::optional<std::string> stored;
        bool startup, runOnly, manual;
        std::string mode;
    };
    const Case cases[] = {
        {"Startup", true, false, false, "Startup"}, {"RunOnly", false, true, false, "RunOnly"},
        {"Manual", false, false, true, "Manual"},   {std::nullopt, false, false, true, "Manual"},
        {"runonly", false, false, false, ""},       {"Always", false, false, false, ""},
    };
    for (const Case& c : cases) {
        ConfigFixture g;
        g.store.SetText(kUser, kSettings, "First Time", "True");
        if (c.stored) g.store.SetText(kUser, kSettings, "Startup", *c.stored);
        g.Create();
        EXPECT_EQ(g.controls.optStartup.value, c.startup) << c.mode;
        EXPECT_EQ(g.controls.optLoadWithKiller.value, c.runOnly) << c.mode;
        EXPECT_EQ(g.controls.optLoadFromMenu.value, c.manual) << c.mode;
        EXPECT_EQ(g.window->StartupMode(), c.mode);
        g.window->SaveAllSettings();
        EXPECT_EQ(g.Stored("Startup"), c.stored) << "an unknown mode is not written over";
    }
}

TEST_F(Binding, StartupWritesTheRunEntryUnderTheUserAndLeavingRemovesIt) {
    Set(kSettings, "First Time", "True");
    Set(kSettings, "Startup", "Manual");
    f.store.SetText(RootKey::LocalMachine, kRun, "Velmora Config Manager", "C:\\old\\loader.exe");
    f.Create();
    f.controls.optLoadFromMenu.value = false;
    f.controls.optStartup.value = true;
    f.window->cmdApply_Click();
    EXPECT_EQ(f.Stored("Startup"), "Startup");
    EXPECT_EQ(f.store.Text(kUser, kRun, "Velmora Config Manager"),
              "C:\\Program Files\\Velmora\\VelmoraConfigLoader.exe");

    // Saved again with the same mode: the entry is not looked at.
    f.store.OpenKey(kUser, kRun, KeyAccess::Write)->DeleteValue("Velmora Config Manager");
    f.window->cmdOK_Click();
    EXPECT_FALSE(f.store.Text(kUser, kRun, "Velmora Config Manager"));

    f.store.SetText(kUser, kRun, "Velmora Config Manager", "x");
    f.controls.optStartup.value = false;
    f.controls.optLoadFromMenu.value = true;
    f.window->cmdApply_Click();
    EXPECT_EQ(f.Stored("Startup"), "Manual");
    EXPECT_FALSE(f.store.Text(kUser, kRun, "Velmora Config Manager"));
    EXPECT_FALSE(f.store.Text(RootKey::LocalMachine, kRun, "Velmora Config Manager"));
}

TEST_F(Binding, RunOnlyToManualTouchesNoRunEntry) {
    f.Create();
    f.store.SetText(kUser, kRun, "Velmora Config Manager", "kept");
    f.controls.optLoadWithKiller.value = false;
    f.controls.optLoadFromMenu.value = true;
    f.window->cmdApply_Click();
    EXPECT_EQ(f.Stored("Startup"), "Manual");
    EXPECT_EQ(f.store.Text(kUser, kRun, "Velmora Config Manager"), "kept");
}

TEST_F(Binding, CancelReselectsTheStoredMode) {
    f.Create();
    f.controls.optLoadWithKiller.value = false;
    f.controls.optStartup.value = true;
    f.window->optStartup_Click();
    f.window->cmdCancel_Click();
    EXPECT_TRUE(f.controls.optLoadWithKiller.value);
    EXPECT_FALSE(f.controls.optStartup.value);
    EXPECT_FALSE(f.store.Text(kUser, kRun, "Velmora Config Manager"));
}

}  // namespace
}  // namespace velmora::config
