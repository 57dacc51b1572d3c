// Osprybar.dll's entry points: the class table, unloading, and self-registration of the type library
// and the classes.
#include "shared/win32/WinInclude.h"

#include <olectl.h>

#include <array>

#include "Osprybar.h"
#include "shared/win32/com/InprocServer.h"
#include "toolbar/win32/BarObject.h"
#include "toolbar/win32/ShellTexts.h"

namespace {

using namespace velmora;
using namespace velmora::toolbar::shell;

// IInputObjectCallback is public but not creatable: registered, without a factory.
const std::array<com::InprocClass, 2> kClasses{{
    {{CLSID_Bar, kBarProgId, kBarDescription}, &BarObject::Create},
    {{CLSID_IInputObjectCallback, nullptr, kCallbackDescription}, nullptr},
}};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by FreeLibrary: no window of the class is left (DllCanUnloadNow said so).
        UnregisterClassW(kBandWindowClass, instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return com::GetClassObject(kClasses, clsid, iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return com::CanUnloadNow();
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    const HRESULT hr = com::RegisterInprocClasses(kClasses, LIBID_Velmora);
    return FAILED(hr) ? SELFREG_E_CLASS : S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    const HRESULT hr = com::UnregisterInprocClasses(kClasses);
    return FAILED(hr) ? SELFREG_E_CLASS : S_OK;
}
