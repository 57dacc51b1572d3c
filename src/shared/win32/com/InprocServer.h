#pragma once
// The entry points of an in-process server, written once: the class table that DllGetClassObject
// serves, DllCanUnloadNow, DllRegisterServer and DllUnregisterServer.
#include "shared/win32/WinInclude.h"

#include <span>

#include "shared/win32/com/ClassFactory.h"
#include "shared/win32/com/ServerRegistration.h"

namespace velmora::com {

struct InprocClass {
    ServerClass entry;
    ClassFactory::Creator creator;  // null for a class that is registered but not creatable
};

// DllGetClassObject over a class table.
HRESULT GetClassObject(std::span<const InprocClass> classes, REFCLSID clsid, REFIID iid, void** object);
// DllCanUnloadNow: S_OK only when no object of the module is alive and no factory is held or locked.
HRESULT CanUnloadNow();

// DllRegisterServer / DllUnregisterServer over a class table: the embedded type library and every class
// (ThreadingModel "Apartment").
HRESULT RegisterInprocClasses(std::span<const InprocClass> classes, REFGUID libid);
HRESULT UnregisterInprocClasses(std::span<const InprocClass> classes);

}  // namespace velmora::com
