#pragma once
// Self-registration of an out-of-process automation server in HKEY_CLASSES_ROOT (Wine ignores per-user
// class registrations), with the type library embedded in the executable.
#include "shared/win32/WinInclude.h"

#include <string>

namespace velmora::com {

struct LocalServerClass {
    CLSID clsid;
    const wchar_t* progId;  // null for a class that clients cannot create by name
    const wchar_t* description;
};

// CLSID\{clsid} with LocalServer32, ProgID and TypeLib; ProgID with its CLSID.
HRESULT RegisterLocalServer(const LocalServerClass& entry, const std::wstring& exePath, REFGUID libid);
// Removes both keys; missing keys are not an error.
HRESULT UnregisterLocalServer(const LocalServerClass& entry);

// Registers the type library of the executable (and the marshaling of its dispinterfaces).
HRESULT RegisterEmbeddedTypeLibrary(const std::wstring& exePath);
HRESULT UnregisterEmbeddedTypeLibrary(const std::wstring& exePath);

std::wstring GuidText(REFGUID guid);

}  // namespace velmora::com
