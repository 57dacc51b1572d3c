#pragma once
// The settings store: every key path, value name, stored form, first-run default and reader fallback.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RegistryStore.h"

namespace velmora::schema {

inline constexpr RootKey kStoreRoot = RootKey::CurrentUser;

inline constexpr std::string_view kTopKey = "Software\\Velmora\\";
inline constexpr std::string_view kSettingsKey = "Software\\Velmora\\Settings";
inline constexpr std::string_view kExcludeKey = "Software\\Velmora\\Exclude";
inline constexpr std::string_view kBannersKey = "Software\\Velmora\\Banners";
inline constexpr std::string_view kSearchKey = "Software\\Velmora\\Search";
// Where a toolbar that may not write the store (a browser at low integrity, Protected Mode) keeps its search
// history and current engine: the corner of the user's registry such a browser may write. Nothing else reads
// it, and nothing that decides what is blocked or where a search goes is ever kept there.
inline constexpr std::string_view kLowIntegritySearchKey = "Software\\AppDataLow\\Software\\Velmora\\Search";

// Top key.
inline constexpr std::string_view kLastUrl = "Last_URL";

// "Settings" key.
inline constexpr std::string_view kFirstTime = "First Time";
inline constexpr std::string_view kChkBeep = "chkBeep";
inline constexpr std::string_view kChkPlaySound = "chkPlaySound";
inline constexpr std::string_view kChkStopAds = "chkStopAds";
inline constexpr std::string_view kChkStopPop = "chkStopPop";
inline constexpr std::string_view kChkStartup = "chkStartup";
inline constexpr std::string_view kChkTray = "chkTray";
inline constexpr std::string_view kTxtPause = "txtPause";
inline constexpr std::string_view kTxtSpeed = "txtSpeed";
// The engine asks for the speed under this spelling; names compare without regard to case.
inline constexpr std::string_view kTxtSpeedEngine = "txtspeed";
inline constexpr std::string_view kSoundFile = "SoundFile";
inline constexpr std::string_view kStartup = "Startup";
inline constexpr std::string_view kPauseKey = "Pause Key";
// How long a one-time allowance lasts, in milliseconds; not shown in the settings window.
inline constexpr std::string_view kAllowOnceMs = "AllowOnceMs";

// Start modes.
inline constexpr std::string_view kModeStartup = "Startup";
inline constexpr std::string_view kModeRunOnly = "RunOnly";
inline constexpr std::string_view kModeManual = "Manual";

// Check box texts.
inline constexpr std::string_view kUnchecked = "0";
inline constexpr std::string_view kChecked = "1";

// Row suffixes of the Banners and Search lists.
inline constexpr std::string_view kSuffixName = "Name";
inline constexpr std::string_view kSuffixWidth = "Width";
inline constexpr std::string_view kSuffixHeight = "Height";
inline constexpr std::string_view kSuffixUse = "Use";
inline constexpr std::string_view kSuffixUrl = "URL";
// First-run defaults write the address under this spelling; it names the same value as "URL".
inline constexpr std::string_view kSuffixUrlDefaults = "Url";
inline constexpr std::string_view kLastSearch = "LastSearch";
inline constexpr std::string_view kLastSearchIndex = "LastSearchIndex";

// First-run defaults and reader fallbacks.
inline constexpr int32_t kDefaultSpeedMs = 1000;
inline constexpr int32_t kDefaultPauseMs = 5000;
inline constexpr std::string_view kDefaultPauseKey = "Shift";
inline constexpr std::string_view kDefaultStartMode = "RunOnly";  // first run and the engine's fallback
inline constexpr std::string_view kSettingsWindowStartModeFallback = "Manual";
inline constexpr std::string_view kDefaultSoundFileName = "\\Arc.wav";

struct BannerSize {
    std::string_view name;
    int32_t width;
    int32_t height;
    bool use;
};

inline constexpr std::array<BannerSize, 4> kDefaultBanners{{
    {"Full Banner", 468, 60, true},
    {"Half Banner", 234, 60, false},
    {"Quarter Banner", 120, 60, false},
    {"Button", 88, 31, false},
}};

struct SearchEngine {
    std::string_view name;
    std::string_view url;
};

inline constexpr std::array<SearchEngine, 6> kDefaultSearchEngines{{
    {"Yahoo", "http://search.yahoo.com/bin/search?p="},
    {"Alta Vista", "http://www.altavista.com/sites/search/web?q="},
    {"MSN", "http://search.msn.com/results.asp?RS=CHECKED&FORM=MSNH&v=1&q="},
    {"Google", "http://www.google.com/search?q="},
    {"Teoma", "http://www.teoma.com/search?q="},
    {"Overture", "http://www.overture.com/d/search/?type=home&tm=1&Keywords="},
}};

// Values outside the store.
inline constexpr std::string_view kBrowserMainKey = "Software\\Microsoft\\Internet Explorer\\Main";
inline constexpr std::string_view kStartPage = "Start Page";
inline constexpr std::string_view kBrowserWindowTitle = "Window Title";  // the browser's name, customized
inline constexpr RootKey kRunRoot = RootKey::LocalMachine;
inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunEntry = "Velmora Config Manager";

// The name of a list row's value: the row number in decimal, then the suffix ("1Name").
std::string RowValueName(int32_t row, std::string_view suffix);

}  // namespace velmora::schema
