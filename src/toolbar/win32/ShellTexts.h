#pragma once
// Fixed texts of Osprybar.dll's shell: window classes, window properties, registration descriptions.
namespace velmora::toolbar::shell {

inline constexpr wchar_t kBandWindowClass[] = L"VelmoraBand";
inline constexpr wchar_t kBarProgId[] = L"Velmora.Bar";
inline constexpr wchar_t kBarDescription[] = L"Velmora Bar";
inline constexpr wchar_t kCallbackDescription[] = L"Velmora IInputObjectCallback";
inline constexpr wchar_t kApartment[] = L"Apartment";
inline constexpr wchar_t kEngineProgId[] = L"Ospry.PopupController";

// Internet Explorer's own answers about its process (IE 7 and later).
inline constexpr wchar_t kIeFrameDll[] = L"ieframe.dll";
inline constexpr char kIsProtectedModeProcess[] = "IEIsProtectedModeProcess";
inline constexpr char kGetWriteableHkcu[] = "IEGetWriteableHKCU";

// Window properties of the focus-tracking subclass.
inline constexpr wchar_t kPropObject[] = L"Object";
inline constexpr wchar_t kPropWinProc[] = L"WinProc";

// Error of a late-bound creation that failed.
inline constexpr int kCannotCreateObject = 429;
inline constexpr char kCannotCreateObjectText[] = "ActiveX component can't create object";
inline constexpr char kSourceEngine[] = "Osprybar";

}  // namespace velmora::toolbar::shell
