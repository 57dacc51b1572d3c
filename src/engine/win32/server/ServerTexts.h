#pragma once
// Fixed texts of Ospry.exe's Windows shell (the engine's own texts are in engine/EngineTexts.h).
#include <string_view>

namespace velmora::engine::server::texts {

// Class descriptions in the registry.
inline constexpr std::wstring_view kPopupControllerDescription = L"Ospry PopupController";
inline constexpr std::wstring_view kConfigControlDescription = L"Ospry ConfigControl";

// The session-wide lock that lets one engine process serve at a time.
inline constexpr const wchar_t* kServingLockName = L"Local\\Velmora.Ospry.Serving";

// The hidden window's class and caption.
inline constexpr const char* kHiddenWindowClass = "frmHwndDummy";

// The timer component, as a source of its errors.
inline constexpr std::string_view kSourceTimer = "Velmtime";
inline constexpr std::string_view kSourcePopup = "Popup";
inline constexpr std::string_view kSourceConfigManager = "Osprycon";

// Errors the shell raises itself, numbered as automation numbers them.
inline constexpr int32_t kObjectNotSet = 91;
inline constexpr std::string_view kObjectNotSetText = "Object variable or With block variable not set";
inline constexpr int32_t kCannotCreateObject = 429;
inline constexpr std::string_view kCannotCreateObjectText = "ActiveX component can't create object";

// Command-line switches, after their '/' or '-'.
inline constexpr std::wstring_view kSwitchRegister = L"RegServer";
inline constexpr std::wstring_view kSwitchUnregister = L"UnregServer";
inline constexpr std::wstring_view kSwitchEmbedding = L"Embedding";
inline constexpr std::wstring_view kSwitchAutomation = L"Automation";

}  // namespace velmora::engine::server::texts
