#pragma once
// Fixed texts of the browser toolbar: captions, tooltips, status texts, menu entries, ProgIDs.
#include <string_view>

namespace velmora::toolbar::texts {

// Button and menu keys.
inline constexpr std::string_view kKeyConfig = "config";
inline constexpr std::string_view kKeyPause = "pause";
inline constexpr std::string_view kKeySearch = "search";
inline constexpr std::string_view kKeyBanner = "banner";
inline constexpr std::string_view kKeyPopup = "popup";
inline constexpr std::string_view kKeyHelp = "help";
inline constexpr std::string_view kKeyAbout = "about";
inline constexpr std::string_view kKeyBlocked = "blocked";

// Tooltips.
inline constexpr std::string_view kTipConfig = "Configure Velmora";
inline constexpr std::string_view kTipPause = "Pause Popup Killer";
inline constexpr std::string_view kTipStopped = "Popup Killer Stopped";
inline constexpr std::string_view kTipSearch = "Search the Web";
inline constexpr std::string_view kTipBlocked = "Pop-ups Velmora blocked on this page";

// Entries of the configuration menu.
inline constexpr std::string_view kMenuHideBanners = "Hide Banners";
inline constexpr std::string_view kMenuHidePopups = "Hide Popups";
inline constexpr std::string_view kMenuSettings = "Settings";
inline constexpr std::string_view kMenuHelp = "Online Help";
inline constexpr std::string_view kMenuAbout = "About Velmora";
// The commands of a blocked window; the second is followed by the address's site.
inline constexpr std::string_view kMenuOpenWindow = "Open this window";
inline constexpr std::string_view kMenuAllowSitePrefix = "Always allow pop-ups from ";
// A search menu entry is this prefix followed by the engine's name.
inline constexpr std::string_view kSearchEntryPrefix = "Search ";

// Status texts.
inline constexpr std::string_view kStatusStarted = "Velmora Popup Killer started";
inline constexpr std::string_view kStatusStopped = "Velmora Popup Killer stopped";
inline constexpr std::string_view kStatusPaused = "Velmora Popup Killer paused";
// A change the toolbar may not save (Protected Mode); the settings window can.
inline constexpr std::string_view kStatusNotKept =
    "Velmora cannot keep this change in Protected Mode; choose it in Settings to keep it";

// "Always allow": the first is followed by the engine's entry, the second by what went wrong.
inline constexpr std::string_view kStatusSiteAllowed = "Velmora will always allow pop-ups from ";
inline constexpr std::string_view kStatusSiteNotAllowed = "Velmora could not allow pop-ups from this site: ";
inline constexpr std::string_view kEngineUnreachable = "the engine cannot be reached";

// Titles of the error boxes of trapping procedures.
inline constexpr std::string_view kInitializePopupKiller = "InitializePopupKiller";

// The product's support page.
inline constexpr std::string_view kSupportUrl = "http://www.velmora.example/support.htm";

// Programs reached by automation.
inline constexpr std::string_view kEngineProgId = "Ospry.PopupController";
inline constexpr std::string_view kConfigManagerProgId = "Osprycon.ConfigControl";
inline constexpr std::string_view kBandProgId = "Velmora.Bar";

// Document object model names.
inline constexpr std::string_view kTagTable = "TABLE";
inline constexpr std::string_view kTagImage = "IMG";
inline constexpr std::string_view kTagInlineFrame = "IFRAME";
inline constexpr std::string_view kHidden = "hidden";

}  // namespace velmora::toolbar::texts
