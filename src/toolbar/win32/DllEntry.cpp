// Osprybar.dll's entry points: the class table, unloading, and self-registration of the type library
// and the classes.
#include "shared/win32/WinInclude.h"

#include <olectl.h>

#include "Osprybar.h"
#include "shared/win32/com/InprocServer.h"
#include "shared/win32/com/ServerRegistration.h"
#include "shared/win32/com/TypeLibrary.h"
#include "toolbar/win32/BarObject.h"
#include "toolbar/win32/ShellTexts.h"

namespace {

using namespace velmora;
using namespace velmora::toolbar::shell;

HMODULE g_module = nullptr;

const com::InprocServerClass kBarClass{CLSID_Bar, kBarProgId, kBarDescription, kApartment};
const com::InprocServerClass kCallbackClass{CLSID_IInputObjectCallback, nullptr, kCallbackDescription,
                                            kApartment};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by FreeLibrary: no window of the class is left (DllCanUnloadNow said so).
        UnregisterClassW(kBandWindowClass, instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    // IInputObjectCallback is public but not creatable: it has no factory.
    static const std::vector<com::ClassEntry> table = {{CLSID_Bar, &BarObject::Create}};
    return com::GetClassObjectFromTable(table, clsid, iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return com::CanUnloadNow();
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    const std::wstring path = com::ModulePath(g_module);
    HRESULT hr = com::RegisterEmbeddedTypeLibrary(path);
    if (FAILED(hr)) return SELFREG_E_TYPELIB;
    hr = com::RegisterInprocServer(kBarClass, path, LIBID_Velmora);
    if (SUCCEEDED(hr)) hr = com::RegisterInprocServer(kCallbackClass, path, LIBID_Velmora);
    return FAILED(hr) ? SELFREG_E_CLASS : S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    const std::wstring path = com::ModulePath(g_module);
    const HRESULT classes = com::UnregisterInprocServer(kBarClass, path);
    const HRESULT callback = com::UnregisterInprocServer(kCallbackClass, path);
    // Unregistering a library that is not registered is done already.
    BSTR registeredPath = nullptr;
    HRESULT library = QueryPathOfRegTypeLib(LIBID_Velmora, 1, 0, LOCALE_NEUTRAL, &registeredPath);
    SysFreeString(registeredPath);
    library = SUCCEEDED(library) ? com::UnregisterEmbeddedTypeLibrary(path) : S_OK;
    if (FAILED(classes) || FAILED(callback)) return SELFREG_E_CLASS;
    return FAILED(library) ? SELFREG_E_TYPELIB : S_OK;
}
