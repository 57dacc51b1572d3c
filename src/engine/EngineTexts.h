#pragma once
// The engine's fixed texts.
#include <string_view>

namespace velmora::engine::texts {

inline constexpr std::string_view kBrowserFrameClass = "IEFrame";
// A frame without its page's title yet shows the browser's name alone: Internet Explorer 6's is a prefix
// ("Microsoft Internet Explorer" then anything), those of 7 to 9 and of 10 and later the whole caption.
inline constexpr std::string_view kUntitledCaption = "Microsoft Internet Explorer";
inline constexpr std::string_view kBrowserNames[] = {"Windows Internet Explorer", "Internet Explorer"};
inline constexpr std::string_view kLogFileName = "ClosedWndLog.log";

// Titles of the error boxes, after the procedure that traps.
inline constexpr std::string_view kTitleTick = "m_oTmrProcessWatcher_TimerFired";
inline constexpr std::string_view kTitleBrowserList = "Get Running Browser List";
inline constexpr std::string_view kTitleStartKilling = "Start Killing";
inline constexpr std::string_view kTitlePauseKilling = "PauseKilling";
inline constexpr std::string_view kTitleInitialize = "Popup.Class_Initialize";
inline constexpr std::string_view kTitleTerminate = "Popup.Class_Terminate";

// Error sources.
inline constexpr std::string_view kSourceController = "PopupController";
inline constexpr std::string_view kSourceStringList = "StringList";
inline constexpr std::string_view kSourceDistinctLongList = "DistinctLongList";
inline constexpr std::string_view kSourceEngine = "Ospry";

// Descriptions of the errors of AllowSite.
inline constexpr std::string_view kNoSiteToAllow =
    "AllowSite: the address has no site to allow (a web address such as http://www.example.com/page.htm, "
    "at most 2083 characters)";
inline constexpr std::string_view kExcludeNotSaved =
    "AllowSite: the exclusion list in the store could not be saved";

// Automation names.
inline constexpr std::string_view kProgIdPopupController = "Ospry.PopupController";
inline constexpr std::string_view kProgIdConfigControl = "Ospry.ConfigControl";
inline constexpr std::string_view kProgIdConfigManager = "Osprycon.ConfigControl";

// The keyboard-hook library and its functions.
inline constexpr std::string_view kHookLibrary = "KTKBDHK.DLL";
inline constexpr std::string_view kHookFunction = "HookKeyboard";
inline constexpr std::string_view kUnhookFunction = "UnhookKeyboard";

}  // namespace velmora::engine::texts
