// The settings window's binding to the store: load, save, and the start-up option.
#include <algorithm>

#include "config/ConfigRules.h"
#include "config/ConfigTexts.h"
#include "config/SettingsWindow.h"
#include "shared/AutomationError.h"
#include "shared/Conversions.h"
#include "shared/Schema.h"
#include "shared/StoredList.h"
#include "shared/StringUtil.h"
#include "shared/Texts.h"

namespace velmora::config {
namespace {

// Moves the settings window's controls to and from the store. LoadAllSettings walks the control
// collection through LoadControl, and SaveAllSettings walks it again through SaveControl; an
// AutomationError from one entry is swallowed so the rest still load or save. Reads the store
// failed to answer are remembered per value in unreadSettings_ and per list in the three
// incomplete flags, and the save side skips exactly those, so a failed read never becomes an
// overwrite. The Exclude list is also merged with what the store gained since it was read, and
// m_sStartup keeps the start-up mode so the store is written only when the chosen option changes.
const std::string kSettings(schema::kSettingsKey);
const std::string kExclude(schema::kExcludeKey);
const std::string kBanners(schema::kBannersKey);
const std::string kSearch(schema::kSearchKey);
constexpr RootKey kRoot = schema::kStoreRoot;

// Value name of row n of a list with the given column suffix; LoadBanners and LoadSearch number
// their rows from 1.
std::string Row(int32_t n, std::string_view suffix) {
    return schema::RowValueName(n, suffix);
}

// Text for a ticked or clear Use column; LoadBanners and LoadSearch read it back through
// ToBoolean.
std::string BooleanText(bool value) {
    return std::string(value ? velmora::texts::kTrue : velmora::texts::kFalse);
}

const ListLayout kExcludeList{kExclude, "", 0, {""}, 0};
// Layouts handed to RewriteList. The banner and search layouts list their column suffixes in the
// same order as the ListRow fields that SaveBanners and SaveSearch build: Name, Width, Height, Use
// for banners, and Name, Url, Use for search.
const ListLayout kBannerList{kBanners,
                             "",
                             1,
                             {std::string(schema::kSuffixName), std::string(schema::kSuffixWidth),
                              std::string(schema::kSuffixHeight), std::string(schema::kSuffixUse)},
                             3};
const ListLayout kSearchList{
    kSearch,
    "",
    1,
    {std::string(schema::kSuffixName), std::string(schema::kSuffixUrl), std::string(schema::kSuffixUse)},
    2};

// Reads the values of one list and remembers whether the store failed to answer any of them.
class ListReader {
  public:
    // key_ is held by reference, so the key must outlive the reader; every caller here passes one
    // of this file's namespace constants.
    ListReader(Registry& registry, const std::string& key) : registry_(registry), key_(key) {}
    // True when the value was read.
    bool Read(const std::string& name, SettingValue& value) {
        const StoreStatus status = registry_.ReadStatus(kRoot, key_, name, value);
        // Once set, failed_ stays set: a later value that reads fine does not clear it.
        failed_ = failed_ || status == StoreStatus::Failed;
        // Every status other than Done gives false, but only Failed is remembered, so a missing
        // value simply ends a list.
        return status == StoreStatus::Done;
    }
    bool Failed() const { return failed_; }

  private:
    Registry& registry_;
    const std::string& key_;
    bool failed_ = false;
};

// The Exclude entries of the store in number order; failed tells whether the store could not answer.
std::vector<std::string> ReadStoredExclude(Registry& registry, bool& failed) {
    std::vector<std::string> sites;
    ListReader reader(registry, kExclude);
    // Rows are read from 0 up to the first one that does not read. A gap ends the list: with rows
    // 0, 1 and 3 stored, only two entries come back.
    for (int32_t n = 0;; ++n) {
        SettingValue site;
        if (!reader.Read(kExcludeList.ValueName(n, 0), site)) break;
        sites.push_back(site.Text());
    }
    // Tells whether the loop stopped on a failure rather than on a missing row.
    failed = reader.Failed();
    return sites;
}

}  // namespace

void SettingsWindow::MergeStoredExclude() {
    // After an incomplete load nothing is merged; only a new load that reaches the list's end
    // lifts this.
    if (excludeIncomplete_) return;
    Registry registry(ports_.store);
    bool failed = false;
    const std::vector<std::string> stored = ReadStoredExclude(registry, failed);
    // A failed read merges nothing, not even the entries read before the failure.
    if (failed) return;
    for (const std::string& site : stored) {
        // A site already in excludeKnown_ is skipped whether it is still listed or the user
        // removed it, so a removal made here survives the merge and only sites new to the store
        // are added.
        if (std::find(excludeKnown_.begin(), excludeKnown_.end(), site) != excludeKnown_.end()) continue;
        excludeKnown_.push_back(site);
        // The check stops a duplicate when the user has already typed the same site into the list.
        if (!ListContains(c_.lstExclude, site)) c_.lstExclude.AddItem(site);
    }
}

namespace {

// Shares of the list's width in whole percent, in integers: a product with 0.24 truncated depends on the
// floating-point unit (the 32-bit build's x87 keeps 400 * 0.24 at 95.99...).
int32_t PercentOf(int32_t width, int32_t percent) {
    // The product is taken in 64 bits so width * percent cannot overflow int32_t, then truncated:
    // width 400 at 24 gives 9600 / 100 = 96, and width 399 gives 95.
    return static_cast<int32_t>(static_cast<int64_t>(width) * percent / 100);
}

}  // namespace

void SettingsWindow::PrepareBannerList(ListView& listView) {
    listView.Clear();
    const int32_t width = listView.Width();
    // The three shares add up to 98 percent of the width before truncation.
    listView.SetColumnWidth(0, PercentOf(width, 50));
    listView.SetColumnWidth(1, PercentOf(width, 24));
    listView.SetColumnWidth(2, PercentOf(width, 24));
}

void SettingsWindow::PrepareSearchList(ListView& listView) {
    listView.Clear();
    const int32_t width = listView.Width();
    listView.SetColumnWidth(0, PercentOf(width, 30));
    // The two shares add up to 98 percent of the width before truncation.
    listView.SetColumnWidth(1, PercentOf(width, 68));
}

bool SettingsWindow::ReadSetting(Registry& registry, const std::string& name, SettingValue& value) {
    const StoreStatus status = registry.ReadStatus(kRoot, kSettings, name, value);
    // The name stays in unreadSettings_ until the next LoadAllSettings clears the set. A missing
    // value is not recorded, so it is saved normally.
    if (status == StoreStatus::Failed) unreadSettings_.insert(name);
    return status == StoreStatus::Done;
}

void SettingsWindow::SaveSetting(Registry& registry, const std::string& name, const std::string& text) {
    // A setting the store could not give is not written over: the control shows it as it was before.
    if (unreadSettings_.count(name) == 0) registry.SaveText(kRoot, kSettings, name, text);
}

void SettingsWindow::LoadAllSettings() {
    Registry registry(ports_.store);
    // While this is set, the click handlers that SetCheck and SelectOption raise reach
    // SettingsChanged without enabling Apply.
    m_bLoading = true;
    // Cleared first, so a value that reads now can be written again.
    unreadSettings_.clear();
    for (const CollectedControl& entry : collection_) {
        // An AutomationError, such as the range check in LoadControl, leaves only that control as
        // it was; the loop goes on with the next one.
        try {
            LoadControl(registry, entry);
        } catch (const AutomationError&) {
        }
    }
    try {
        RefreshLog();
    } catch (const AutomationError&) {
    }
    LoadStartupOption(registry);
    SettingValue value;
    // When the read failed, the default is only shown: the name is in unreadSettings_, so
    // SaveAllSettings does not write it.
    c_.cboPauseKey.SetText(ReadSetting(registry, std::string(schema::kPauseKey), value)
                               ? value.Text()
                               : std::string(schema::kDefaultPauseKey));
    value = SettingValue();
    // A path ends at its first NUL, for the sound call as for every text control.
    m_sSoundFile = ReadSetting(registry, std::string(schema::kSoundFile), value)
                       ? std::string(UpToNul(value.Text()))
                       : "";
    // Runs once the sound file is set, whether or not the check box changed, and while m_bLoading
    // is still true.
    chkPlaySound_Click();
    m_bLoading = false;
}

void SettingsWindow::LoadControl(Registry& registry, const CollectedControl& entry) {
    SettingValue value;
    switch (entry.kind) {
        case ControlKind::CheckBox: {
            // A missing or unreadable value leaves the check box as it is.
            if (!ReadSetting(registry, entry.name, value)) return;
            const int32_t state = ToInteger(value);
            // A check box knows clear and ticked only.
            if (state != 0 && state != 1) throw AutomationError(kInvalidProcedureCall, "");
            // SetCheck raises the box's click only when the value differs.
            SetCheck(*static_cast<CheckBox*>(entry.control), state);
            return;
        }
        case ControlKind::TextBox: {
            auto& box = *static_cast<TextBox*>(entry.control);
            if (!ReadSetting(registry, entry.name, value)) return;
            // Controls are told apart by address. txtPause stores milliseconds but shows seconds
            // text, and txtSpeed stores an interval but shows a speed; SaveControl converts both
            // back.
            if (&box == &c_.txtPause) {
                box.SetText(MillisecondsToSecondsText(ToLong(value)));
            } else if (&box == &c_.txtSpeed) {
                box.SetText(std::to_string(IntervalToSpeed(ToLong(value))));
            } else {
                box.SetText(value.Text());
            }
            return;
        }
        case ControlKind::ListBox: {
            // Only lstExclude is loaded; the other ListBox in the collection, lstClosedWnd, is
            // left alone here.
            if (entry.control != &c_.lstExclude) return;
            c_.lstExclude.Clear();
            excludeIncomplete_ = true;  // until its end has been seen
            // The list and excludeKnown_ are rebuilt together, so both hold the same entries.
            excludeKnown_.clear();
            bool failed = false;
            for (const std::string& site : ReadStoredExclude(registry, failed)) {
                c_.lstExclude.AddItem(site);
                excludeKnown_.push_back(site);
            }
            // After a failure the entries read so far stay shown, but the list is neither merged
            // nor saved.
            excludeIncomplete_ = failed;
            return;
        }
        case ControlKind::ListView:
            if (entry.control == &c_.lvwBanners) LoadBanners(registry);
            if (entry.control == &c_.lvwSearchURLs) LoadSearch(registry);
            return;
        default:
            return;
    }
}

void SettingsWindow::LoadBanners(Registry& registry) {
    ListView& list = c_.lvwBanners;
    PrepareBannerList(list);
    // Set while loading, so an exception part-way through leaves the list marked and SaveBanners
    // skips it.
    bannersIncomplete_ = true;
    ListReader reader(registry, kBanners);
    // Rows are numbered from 1, and a failure anywhere, even inside a row, stops the loop after
    // that row.
    for (int32_t n = 1; !reader.Failed(); ++n) {
        SettingValue name, height, width, use;
        // A missing name ends the list.
        if (!reader.Read(Row(n, schema::kSuffixName), name)) break;
        const int32_t item = list.AddItem(name.Text());
        // Height goes to column 2 and width to column 1, the order SaveBanners writes and
        // kBannerList names.
        if (reader.Read(Row(n, schema::kSuffixHeight), height)) list.SetSubItem(item, 2, height.Text());
        if (reader.Read(Row(n, schema::kSuffixWidth), width)) list.SetSubItem(item, 1, width.Text());
        const bool useRead = reader.Read(Row(n, schema::kSuffixUse), use);
        // A Use value ToBoolean rejects leaves the item's check as it is, and the row still
        // counts.
        try {
            if (useRead) list.SetChecked(item, ToBoolean(use));
        } catch (const AutomationError&) {
        }
        // A row without Use is added but ends the list: with rows 1 to 3 whole and row 4 lacking
        // Use, four rows are shown and row 5 is never read.
        if (!useRead) break;
    }
    // Only a failure keeps the list from being saved; a missing value does not.
    bannersIncomplete_ = reader.Failed();
}

void SettingsWindow::LoadSearch(Registry& registry) {
    ListView& list = c_.lvwSearchURLs;
    PrepareSearchList(list);
    searchIncomplete_ = true;
    ListReader reader(registry, kSearch);
    // Same row rules as LoadBanners: a missing name ends the list, and a row without Use is the
    // last one shown.
    for (int32_t n = 1; !reader.Failed(); ++n) {
        SettingValue name, url, use;
        if (!reader.Read(Row(n, schema::kSuffixName), name)) break;
        const int32_t item = list.AddItem(name.Text());
        if (reader.Read(Row(n, schema::kSuffixUrl), url)) list.SetSubItem(item, 1, url.Text());
        const bool useRead = reader.Read(Row(n, schema::kSuffixUse), use);
        try {
            if (useRead) list.SetChecked(item, ToBoolean(use));
        } catch (const AutomationError&) {
        }
        if (!useRead) break;
    }
    searchIncomplete_ = reader.Failed();
}

void SettingsWindow::SaveAllSettings() {
    Registry registry(ports_.store);
    // Each control is saved separately; an AutomationError skips only that control.
    for (const CollectedControl& entry : collection_) {
        try {
            SaveControl(registry, entry);
        } catch (const AutomationError&) {
        }
    }
    // Both go through SaveSetting, so one that failed to load is not written over.
    SaveSetting(registry, std::string(schema::kSoundFile), m_sSoundFile);
    SaveSetting(registry, std::string(schema::kPauseKey), c_.cboPauseKey.Text());
    SaveStartupOption(registry);
    chkPlaySound_Click();
}

void SettingsWindow::SaveControl(Registry& registry, const CollectedControl& entry) {
    switch (entry.kind) {
        case ControlKind::CheckBox:
            // Value() is written as decimal text, which LoadControl reads back with ToInteger and
            // accepts only as 0 or 1.
            SaveSetting(registry, entry.name, std::to_string(static_cast<CheckBox*>(entry.control)->Value()));
            return;
        case ControlKind::TextBox: {
            auto& box = *static_cast<TextBox*>(entry.control);
            std::string text = box.Text();
            if (&box == &c_.txtPause) {
                // The seconds text goes back to milliseconds, the reverse of what LoadControl
                // shows.
                text = std::to_string(SecondsTextToMilliseconds(text));
            } else if (&box == &c_.txtSpeed) {
                // The speed text is parsed through SettingValue and turned back into an interval.
                text = std::to_string(SpeedToInterval(ToLong(SettingValue(text))));
            }
            SaveSetting(registry, entry.name, text);
            return;
        }
        case ControlKind::ListBox: {
            // A list that could not be read whole is not written over the stored one: the entries the
            // window never got would be lost.
            if (entry.control != &c_.lstExclude || excludeIncomplete_) return;
            // What was added to the store since the window read it is kept.
            MergeStoredExclude();
            std::vector<ListRow> rows;
            // excludeKnown_ becomes exactly the rows handed to the store, so the next merge treats
            // them all as known.
            excludeKnown_.clear();
            for (int32_t i = 0; i < c_.lstExclude.Count(); ++i) {
                rows.push_back({c_.lstExclude.Item(i)});
                excludeKnown_.push_back(c_.lstExclude.Item(i));
            }
            RewriteList(registry, kExcludeList, rows);
            return;
        }
        case ControlKind::ListView:
            if (entry.control == &c_.lvwBanners) SaveBanners(registry);
            if (entry.control == &c_.lvwSearchURLs) SaveSearch(registry);
            return;
        default:
            return;
    }
}

void SettingsWindow::SaveBanners(Registry& registry) {
    // Skipped when the load met a failure, so rows the window never got are kept in the store.
    if (bannersIncomplete_) return;
    const ListView& list = c_.lvwBanners;
    std::vector<ListRow> rows;
    for (int32_t i = 0; i < list.Count(); ++i) {
        // Column 1 holds the width and column 2 the height, matching the order of kBannerList's
        // suffixes.
        rows.push_back({list.Text(i), list.SubItem(i, 1), list.SubItem(i, 2), BooleanText(list.Checked(i))});
    }
    RewriteList(registry, kBannerList, rows);
}

void SettingsWindow::SaveSearch(Registry& registry) {
    // Skipped when the load met a failure.
    if (searchIncomplete_) return;
    const ListView& list = c_.lvwSearchURLs;
    std::vector<ListRow> rows;
    for (int32_t i = 0; i < list.Count(); ++i) {
        rows.push_back({list.Text(i), list.SubItem(i, 1), BooleanText(list.Checked(i))});
    }
    RewriteList(registry, kSearchList, rows);
}

void SettingsWindow::LoadStartupOption(Registry& registry) {
    SettingValue value;
    const StoreStatus status = registry.ReadStatus(kRoot, kSettings, std::string(schema::kStartup), value);
    // A mode the store could not give changes nothing, as an unknown one does.
    if (status == StoreStatus::Failed) return;
    // No stored mode counts as manual. m_sStartup is set to match, so SaveStartupOption writes
    // nothing unless another option is picked.
    if (status == StoreStatus::Missing) {
        m_sStartup = std::string(schema::kModeManual);
        SelectOption(c_.optLoadFromMenu);
        return;
    }
    const std::string mode = value.Text();
    if (mode == schema::kModeStartup) {
        m_sStartup = mode;
        SelectOption(c_.optStartup);
    } else if (mode == schema::kModeRunOnly) {
        m_sStartup = mode;
        SelectOption(c_.optLoadWithKiller);
    } else if (mode == schema::kModeManual) {
        m_sStartup = mode;
        SelectOption(c_.optLoadFromMenu);
    }
}

// The log-on entry lives under the current user, whose mode it serves and who can always write there.
// An entry of the same name under the machine key, as older set-ups wrote it, goes with it.
void SettingsWindow::DeleteRunEntries(Registry& registry, bool leavingStartup) {
    // Run entries are removed only when the mode being left was startup.
    if (!leavingStartup) return;
    const std::string runKey(schema::kRunKey);
    const std::string entry(texts::kRunEntry);
    registry.Delete(RootKey::CurrentUser, runKey, entry);
    registry.Delete(RootKey::LocalMachine, runKey, entry);
}

void SettingsWindow::SaveStartupOption(Registry& registry) {
    const std::string startupValue(schema::kStartup);
    // Taken before any branch changes m_sStartup.
    const bool wasStartup = m_sStartup == schema::kModeStartup;
    // Each branch writes only when the ticked option differs from m_sStartup. With manual stored
    // and optStartup ticked, the mode and a Run entry holding the loader path are written; ticking
    // the option already stored writes nothing.
    if (c_.optStartup.Value() && m_sStartup != schema::kModeStartup) {
        registry.SaveText(kRoot, kSettings, startupValue, std::string(schema::kModeStartup));
        registry.SaveText(RootKey::CurrentUser, std::string(schema::kRunKey), std::string(texts::kRunEntry),
                          ports_.loaderPath);
        m_sStartup = std::string(schema::kModeStartup);
    } else if (c_.optLoadWithKiller.Value() && m_sStartup != schema::kModeRunOnly) {
        registry.SaveText(kRoot, kSettings, startupValue, std::string(schema::kModeRunOnly));
        // The Run entries are deleted only if the previous mode was startup.
        DeleteRunEntries(registry, wasStartup);
        m_sStartup = std::string(schema::kModeRunOnly);
    } else if (c_.optLoadFromMenu.Value() && m_sStartup != schema::kModeManual) {
        registry.SaveText(kRoot, kSettings, startupValue, std::string(schema::kModeManual));
        DeleteRunEntries(registry, wasStartup);
        m_sStartup = std::string(schema::kModeManual);
    }
}

}  // namespace velmora::config
