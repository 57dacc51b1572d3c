#pragma once
// The entry points of an in-process server: its class table for DllGetClassObject, DllCanUnloadNow from
// the module lock, and self-registration in HKEY_CLASSES_ROOT with InprocServer32 and a threading model.
#include "shared/win32/WinInclude.h"

#include <string>
#include <vector>

#include "shared/win32/com/ClassFactory.h"

namespace velmora::com {

struct InprocServerClass {
    CLSID clsid;
    const wchar_t* progId;  // null for a class that clients cannot create by name
    const wchar_t* description;
    const wchar_t* threadingModel;  // "Apartment", "Both", ...
};

struct ClassEntry {
    CLSID clsid;
    ClassFactory::Creator creator;
};

// A new class factory for clsid, queried for iid; CLASS_E_CLASSNOTAVAILABLE for a class not in the table.
HRESULT GetClassObjectFromTable(const std::vector<ClassEntry>& table, REFCLSID clsid, REFIID iid,
                                void** object);

// S_OK when no object is alive and no factory is locked, S_FALSE otherwise.
HRESULT CanUnloadNow();

// CLSID\{clsid} with InprocServer32 (and its ThreadingModel), ProgID and TypeLib; ProgID with its CLSID.
HRESULT RegisterInprocServer(const InprocServerClass& entry, const std::wstring& dllPath, REFGUID libid);
// Removes the class only when its InprocServer32 names dllPath, and the ProgID only when it names the
// class: another copy of the server registered elsewhere keeps its registration.
HRESULT UnregisterInprocServer(const InprocServerClass& entry, const std::wstring& dllPath);

}  // namespace velmora::com
