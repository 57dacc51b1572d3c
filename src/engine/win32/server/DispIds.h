#pragma once
// Dispatch identifiers of the engine's interfaces, as Ospry.idl numbers them.
#include "shared/win32/WinInclude.h"

namespace velmora::engine::server::dispid {

// _PopupController
inline constexpr DISPID kPopupInstance = 1;
inline constexpr DISPID kRelease = 2;
inline constexpr DISPID kRefCount = 3;
inline constexpr DISPID kConfigStatus = 4;
inline constexpr DISPID kSetPauseKey = 5;

// _Popup
inline constexpr DISPID kBeforeNavigate2 = 1;
inline constexpr DISPID kIsRunning = 2;
inline constexpr DISPID kStopPopups = 3;
inline constexpr DISPID kParentHwnd = 4;
inline constexpr DISPID kParentURL = 5;
inline constexpr DISPID kCurrentStatus = 6;
inline constexpr DISPID kStartKiller = 7;
inline constexpr DISPID kStopKiller = 8;
inline constexpr DISPID kPauseKiller = 9;
inline constexpr DISPID kPopupKillerInterval = 10;
inline constexpr DISPID kPauseInterval = 11;
inline constexpr DISPID kReset = 12;
inline constexpr DISPID kLogFileName = 13;
inline constexpr DISPID kTestPopupKiller = 14;
inline constexpr DISPID kBlockNewWindow = 15;
inline constexpr DISPID kRecordLastURL = 16;
inline constexpr DISPID kAllowOnce = 17;
inline constexpr DISPID kAllowSite = 18;
inline constexpr DISPID kBlockNewWindow3 = 19;

// __Popup events
inline constexpr DISPID kKilledEvent = 1;
inline constexpr DISPID kStartedEvent = 2;
inline constexpr DISPID kStoppedEvent = 3;
inline constexpr DISPID kPausedEvent = 4;
inline constexpr DISPID kResetEvent = 5;

// _ConfigControl
inline constexpr DISPID kStartConfigManager = 1;
inline constexpr DISPID kCloseConfigManager = 2;

}  // namespace velmora::engine::server::dispid
