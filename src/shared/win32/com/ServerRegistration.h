#pragma once
// Self-registration of automation servers in HKEY_CLASSES_ROOT (Wine ignores per-user class
// registrations): out-of-process (LocalServer32) and in-process (InprocServer32), with the type library
// embedded in the module. Unregistering removes only what names this module, so that an older copy
// unregistering after an upgrade leaves the installed one working.
#include "shared/win32/WinInclude.h"

#include <string>

namespace velmora::com {

struct ServerClass {
    CLSID clsid;
    const wchar_t* progId;  // null for a class that clients cannot create by name
    const wchar_t* description;
};

// CLSID\{clsid} with LocalServer32, ProgID and TypeLib; ProgID with its CLSID.
HRESULT RegisterLocalServer(const ServerClass& entry, const std::wstring& exePath, REFGUID libid);
// CLSID\{clsid} with InprocServer32 (and its ThreadingModel), ProgID and TypeLib; ProgID with its CLSID.
HRESULT RegisterInprocServer(const ServerClass& entry, const std::wstring& dllPath, REFGUID libid,
                             const wchar_t* threadingModel);
// Remove the class and its ProgID when the class's server is modulePath (or the class is gone); a class
// served by another module, and a ProgID that names another class, stay. Missing keys are not an error.
HRESULT UnregisterLocalServer(const ServerClass& entry, const std::wstring& exePath);
HRESULT UnregisterInprocServer(const ServerClass& entry, const std::wstring& dllPath);

// Registers the type library embedded in the module (and the marshaling of its dispinterfaces).
HRESULT RegisterEmbeddedTypeLibrary(const std::wstring& modulePath);
// Unregisters it when the registration names this module.
HRESULT UnregisterEmbeddedTypeLibrary(const std::wstring& modulePath);

// Runs /RegServer's or /UnregServer's step in an apartment of its own; the process exit code (0: done).
int RunRegistration(HRESULT (*step)());

std::wstring GuidText(REFGUID guid);
// Whether a registered server command (quoted or not, arguments after it) names the file at path.
bool CommandNamesFile(const std::wstring& command, const std::wstring& path);

}  // namespace velmora::com
