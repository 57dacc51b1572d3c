#pragma once
// The configuration manager's fixed texts: captions, messages, names other programs and the shell see.
#include <array>
#include <string_view>

namespace velmora::config::texts {

// Automation.
inline constexpr std::string_view kProgIdConfigControl = "Osprycon.ConfigControl";
inline constexpr std::string_view kProgIdPopupController = "Ospry.PopupController";
inline constexpr std::string_view kSourceConfig = "Osprycon";
inline constexpr std::string_view kLoaderFileName = "VelmoraConfigLoader.exe";
// The session-wide lock that lets one configuration manager process serve at a time.
inline constexpr const wchar_t* kServingLockName = L"Local\\Velmora.Osprycon.Serving";

// The settings window.
inline constexpr std::string_view kWindowCaption = "Velmora";
inline constexpr std::array<std::string_view, 6> kTabCaptions{"Settings ", "Exclude ", "Log ",
                                                              "Banners ",  "Search",   "About"};
inline constexpr int kAboutTab = 5;
inline constexpr std::string_view kMessageCaption = "Velmora Configuration Manager";
inline constexpr std::string_view kWebAddress = "http://www.velmora.example/";
inline constexpr std::string_view kAboutText =
    "Velmora Popup Killer closes the windows that web pages open by themselves, hides banners and "
    "searches the web from the browser's toolbar.";
// Follows the about text, before the version number.
inline constexpr std::string_view kAboutVersion = "\r\n\r\nVersion ";
inline constexpr std::array<std::string_view, 8> kPauseKeys{"Alt", "Ctrl", "Shift", "F6",
                                                            "F7",  "F8",   "F9",    "F10"};

// Column captions of the two list views.
inline constexpr std::array<std::string_view, 3> kBannerColumns{"Name", "Width", "Height"};
inline constexpr std::array<std::string_view, 2> kSearchColumns{"Engine Name", "Engine URL"};

// The tray icon.
inline constexpr std::string_view kToolTip = "Velmora Popup Killer";

// Messages of the settings window and its editors.
inline constexpr std::string_view kDuplicateLogSite = "This is a duplicate entry and cannot be added.";
inline constexpr std::string_view kEmptyUrl = "Please enter the web site address to exclude.";
inline constexpr std::string_view kDuplicateUrl =
    "The URL you entered already exists in the list, please enter another";
inline constexpr std::string_view kDefaultBannerProtected = "This default setting cannot be deleted.";
inline constexpr std::string_view kHeightNotNumber = "Height must be a number.";
inline constexpr std::string_view kWidthNotNumber = "Width must be a number.";
inline constexpr std::string_view kHeightRange = "Height must be a number between 1 and 999.";
inline constexpr std::string_view kWidthRange = "Width must be a number between 1 and 999.";
inline constexpr std::string_view kNeedUrl = "You need an URL.";
inline constexpr std::string_view kNeedName = "You need a Name.";
inline constexpr std::string_view kUserBannerPrefix = "User Banner ";
inline constexpr std::string_view kHttpPrefix = "http://";

// The sound file dialog.
inline constexpr std::string_view kSoundDialogTitle = "Select a Sound File";
inline constexpr std::string_view kSoundDialogFilter = "WAV File|*.WAV";

// The log-on entry.
inline constexpr std::string_view kRunEntry = "Velmora Config Manager";

}  // namespace velmora::config::texts
