/*
 * Seeds a new settings store with first-run values. WriteDefaultSettings first asks for "First
 * Time" and writes only when the store reports it Missing. DefaultsWriter then saves each setting
 * and each Banners and Search row through Registry::SaveText, so every value lands as type 1 text
 * and results are ignored. "First Time" is written last, so a run that stops early leaves the
 * store still counted as new.
 */
#include "shared/SettingsDefaults.h"

#include "shared/Schema.h"
#include "shared/Texts.h"

namespace velmora {

namespace {

using namespace schema;

class DefaultsWriter {
  public:
    explicit DefaultsWriter(RegistryStore& store) : registry_(store) {}

    // Individual results are not tested: a failing write must not stop the others.
    void Put(std::string_view key, std::string_view name, const SettingValue& value) {
        registry_.SaveText(kStoreRoot, std::string(key), std::string(name), value);
    }

    void PutBanners() {
        int32_t row = 1;
        for (const BannerSize& banner : kDefaultBanners) {
            // Rows count from 1, so the first banner's values are "1Name", "1Width" and so on.
            // Sizes are decimal texts.
            Put(kBannersKey, RowValueName(row, kSuffixName), std::string(banner.name));
            Put(kBannersKey, RowValueName(row, kSuffixWidth), std::to_string(banner.width));
            Put(kBannersKey, RowValueName(row, kSuffixHeight), std::to_string(banner.height));
            Put(kBannersKey, RowValueName(row, kSuffixUse), banner.use);
            ++row;
        }
    }

    void PutSearchEngines() {
        int32_t row = 1;
        for (const SearchEngine& engine : kDefaultSearchEngines) {
            Put(kSearchKey, RowValueName(row, kSuffixName), std::string(engine.name));
            // Each engine gets its address and is marked in use.
            Put(kSearchKey, RowValueName(row, kSuffixUrlDefaults), std::string(engine.url));
            Put(kSearchKey, RowValueName(row, kSuffixUse), true);
            ++row;
        }
    }

    Registry& registry() { return registry_; }

  private:
    Registry registry_;
};

}  // namespace

bool WriteDefaultSettings(RegistryStore& store, const std::string& exeFolder) {
    DefaultsWriter writer(store);
    SettingValue firstTime;
    // Only a store that has no "First Time" is new. One that cannot answer at the moment may well hold
    // the user's settings: no defaults over them this time.
    if (writer.registry().ReadStatus(kStoreRoot, std::string(kSettingsKey), std::string(kFirstTime),
                                     firstTime) != StoreStatus::Missing) {
        return false;
    }
    writer.Put(kSettingsKey, kChkBeep, std::string(kUnchecked));
    writer.Put(kSettingsKey, kChkPlaySound, std::string(kChecked));
    writer.Put(kSettingsKey, kChkStartup, std::string(kChecked));
    // These switches are Booleans, so they are stored as the True/False texts rather than "1".
    writer.Put(kSettingsKey, kChkStopAds, true);
    writer.Put(kSettingsKey, kChkStopPop, true);
    writer.Put(kSettingsKey, kChkTray, std::string(kChecked));
    // The integers become decimal text, "5000" and "1000", because SaveText writes type 1.
    writer.Put(kSettingsKey, kTxtPause, kDefaultPauseMs);
    writer.Put(kSettingsKey, kTxtSpeed, kDefaultSpeedMs);
    // The default file name supplies the backslash that exeFolder lacks.
    writer.Put(kSettingsKey, kSoundFile, exeFolder + std::string(kDefaultSoundFileName));
    writer.PutBanners();
    writer.PutSearchEngines();
    writer.Put(kSettingsKey, kStartup, std::string(kDefaultStartMode));
    writer.Put(kSettingsKey, kPauseKey, std::string(kDefaultPauseKey));
    writer.Put(kSettingsKey, kFirstTime, true);
    return true;
}

}  // namespace velmora
