#pragma once
// Names of Windows' modules, functions and the test switch that the run-time lookups use.
namespace velmora::win32::texts {

inline constexpr wchar_t kAsWindowsXpVariable[] = L"VELMORA_AS_WINDOWS_XP";
inline constexpr wchar_t kKernel32[] = L"kernel32.dll";
inline constexpr wchar_t kAdvapi32[] = L"advapi32.dll";
inline constexpr char kGetTickCount64[] = "GetTickCount64";
inline constexpr char kAddMandatoryAce[] = "AddMandatoryAce";

}  // namespace velmora::win32::texts
