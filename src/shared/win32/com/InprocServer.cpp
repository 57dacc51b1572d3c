#include "shared/win32/com/InprocServer.h"

#include "shared/win32/Module.h"

#include "shared/win32/com/Guarded.h"
#include "shared/win32/com/ModuleLock.h"
#include "shared/win32/com/TypeLibrary.h"

namespace velmora::com {

HRESULT GetClassObject(std::span<const InprocClass> classes, REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    for (const InprocClass& entry : classes) {
        if (!IsEqualCLSID(entry.entry.clsid, clsid) || !entry.creator) continue;
        return Guarded([&] {
            auto* factory = new ClassFactory(entry.creator, ClassFactory::Lifetime::LocksModule);
            const HRESULT hr = factory->QueryInterface(iid, object);
            factory->Release();
            return hr;
        });
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow() {
    return ModuleLock::Count() == 0 ? S_OK : S_FALSE;
}

HRESULT RegisterInprocClasses(std::span<const InprocClass> classes, REFGUID libid) {
    const std::wstring path = win32::ModulePath();
    HRESULT hr = RegisterEmbeddedTypeLibrary(path);
    for (const InprocClass& entry : classes) {
        if (FAILED(hr)) break;
        hr = RegisterInprocServer(entry.entry, path, libid, L"Apartment");
    }
    return hr;
}

HRESULT UnregisterInprocClasses(std::span<const InprocClass> classes) {
    const std::wstring path = win32::ModulePath();
    HRESULT result = S_OK;
    for (const InprocClass& entry : classes) {
        const HRESULT hr = UnregisterInprocServer(entry.entry, path);
        if (FAILED(hr)) result = hr;
    }
    const HRESULT hr = UnregisterEmbeddedTypeLibrary(path);
    return FAILED(hr) ? hr : result;
}

}  // namespace velmora::com
