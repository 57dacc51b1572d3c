#pragma once
// The stand-in configuration manager's fixed texts; its ProgID is the engine's kProgIdConfigManager.

namespace velmora::standin::texts {

inline constexpr wchar_t kClsid[] = L"{0C808EEE-3090-4422-A4E2-6542F436DA68}";
inline constexpr wchar_t kDescription[] = L"Velmora configuration manager stand-in";

inline constexpr wchar_t kLogVariable[] = L"VELMORA_STANDIN_LOG";
inline constexpr wchar_t kLogFileName[] = L"OspryconStandin.log";
// The show type number is appended after the trailing space.
inline constexpr char kConfigInstanceLine[] = "ConfigInstance ";
inline constexpr char kReleaseConfigLine[] = "ReleaseConfig";

inline constexpr wchar_t kConfigInstance[] = L"ConfigInstance";
inline constexpr wchar_t kReleaseConfig[] = L"ReleaseConfig";

inline constexpr char kWindowClass[] = "VelmoraOspryconStandin";

}  // namespace velmora::standin::texts
