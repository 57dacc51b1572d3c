#pragma once
// Functions newer than the oldest Windows Velmora runs on (Windows XP SP3, and XP Professional x64
// Edition), in one place. The binaries are compiled for that Windows, so the headers do not even declare
// what it lacks; what Velmora uses of the newer ones is looked up here at run time, and each has a path
// for a system without it.
//
// Test switch: with VELMORA_AS_WINDOWS_XP=1 in a process's environment every lookup answers "absent", so
// that the Windows XP paths run on a later Windows (tests/wine/xp). Forcing them only ever takes the
// older, equally supported path.
#include "shared/win32/WinInclude.h"

#include <optional>
#include <string>

namespace velmora::win32 {

// True when the environment forces the Windows XP paths (read once per process).
bool WindowsXpPathsForced();

// A function of a module the process has loaded already (it never loads one), or null: not loaded, no
// such function, or the Windows XP paths forced.
FARPROC LoadedModuleFunction(const wchar_t* module, const char* name);

template <typename Function>
Function LoadedFunction(const wchar_t* module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(LoadedModuleFunction(module, name)));
}

// Milliseconds since Windows started, without GetTickCount's wrap after 49.7 days: GetTickCount64
// (Vista and later), else GetTickCount widened by counting its wraps (called far more often than that).
ULONGLONG TickCount64();

// AddMandatoryAce (Vista and later). Where Windows has no integrity levels there is no label to add:
// FALSE with ERROR_CALL_NOT_IMPLEMENTED, and the caller leaves the label out.
BOOL AddMandatoryLabel(ACL* acl, DWORD policy, PSID label);
bool HasMandatoryLabels();

// The REG_SZ value `name` (null: the default value) of root\path; nothing when the key or value is
// missing or of another type. Written for XP, where RegGetValueW is missing on 32 bits.
std::optional<std::wstring> ReadRegistryText(HKEY root, const wchar_t* path, const wchar_t* name);

// Deletes root\path with every subkey and value (RegDeleteTreeW is Vista and later; shlwapi's
// SHDeleteKeyW does the same on every Windows). ERROR_SUCCESS, or the registry's error.
LONG DeleteRegistryTree(HKEY root, const wchar_t* path);

}  // namespace velmora::win32
