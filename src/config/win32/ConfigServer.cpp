/*
 * Registers and unregisters the ConfigControl local server, serves it, and opens the settings
 * window as a client. Serve keeps one serving process, sets up OLE and process security, and
 * offers a factory that makes a new ConfigControl for each request. The process ends only once the
 * settings window and every client lock are gone.
 */
#include "config/win32/ConfigServer.h"

#include <string>

#include "Osprycon.h"
#include "config/ConfigTexts.h"
#include "config/win32/ConfigApplication.h"
#include "config/win32/ConfigObject.h"
#include "config/win32/SettingsDialog.h"
#include "shared/win32/com/ClassFactory.h"
#include "shared/win32/com/ClassObjects.h"
#include "shared/win32/com/LateBound.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/ModuleLock.h"
#include "shared/win32/Module.h"
#include "shared/win32/com/ServerExit.h"
#include "shared/win32/com/ServerInstance.h"
#include "shared/win32/com/ServerRegistration.h"
#include "shared/win32/com/ServerSecurity.h"
#include "shared/win32/com/TypeLibrary.h"

namespace velmora::config::win32 {
namespace {

constexpr wchar_t kDescription[] = L"Velmora Configuration Manager";

com::ServerClass ConfigControlEntry(const std::wstring& progId) {
    // The entry points into progId's buffer, so the string must outlive every use of the entry.
    return {CLSID_ConfigControl, progId.c_str(), kDescription};
}

}  // namespace

HRESULT RegisterServer() {
    const std::wstring exePath = velmora::win32::ModulePath();
    // A type library failure stops registration before the server is registered.
    HRESULT hr = com::RegisterEmbeddedTypeLibrary(exePath);
    if (FAILED(hr)) return hr;
    const std::wstring progId = com::ToWide(texts::kProgIdConfigControl);
    return com::RegisterLocalServer(ConfigControlEntry(progId), exePath, LIBID_Osprycon);
}

HRESULT UnregisterServer() {
    const std::wstring exePath = velmora::win32::ModulePath();
    const std::wstring progId = com::ToWide(texts::kProgIdConfigControl);
    const HRESULT result = com::UnregisterLocalServer(ConfigControlEntry(progId), exePath);
    // Both steps run; a type library failure is returned ahead of the server's result.
    const HRESULT hr = com::UnregisterEmbeddedTypeLibrary(exePath);
    return FAILED(hr) ? hr : result;
}

int Serve(HINSTANCE instance) {
    // A copy that COM started beside the serving one leaves: its launcher is served by that one.
    com::ServerInstance serving(texts::kServingLockName);
    // Returns 0 when another process already holds the serving lock.
    if (!serving.Acquire()) return 0;
    if (FAILED(OleInitialize(nullptr))) return 1;
    // Before any object is offered: a Protected Mode browser's calls come from low integrity.
    com::SecureServerProcess();
    com::ClassObjects classObjects;
    // No new client once the end is asked for; the answer to the call in progress still leaves.
    com::ServerExit exit([&classObjects, &serving] {
        classObjects.RevokeAll();
        serving.Release();
    });
    ConfigApplication app(instance, com::LoadModuleTypeLibrary(),
                          ProcessEnd{[&exit] { exit.Request(); },
                                     [&exit] {
                                         // The window has gone; end now only if no client holds a
                                         // lock, else the zero handler below ends it later.
                                         if (com::ModuleLock::Count() == 0) exit.Request();
                                     }});
    app.SetEnding([&exit] { return exit.Requested(); });
    // While the settings window is loaded the process stays, whether or not a client holds an object.
    com::ModuleLock::SetZeroHandler([&app, &exit] {
        // A count reaching zero while the window is loaded keeps the process alive.
        if (!app.WindowLoaded()) exit.Request();
    });
    auto* factory = new com::ClassFactory([&app](REFIID iid, void** object) {
        return ConfigControlObject::Create(app)->QueryInterface(iid, object);
    });
    const HRESULT offered = classObjects.Register(CLSID_ConfigControl, factory);
    // The creation reference is dropped whether or not registration succeeded.
    factory->Release();
    // The loop runs only when the class was offered; it asks for the dialog's handle through a
    // callback, since the dialog comes and goes.
    if (SUCCEEDED(offered)) RunMessageLoop([&app] { return app.SettingsHwnd(); });
    classObjects.RevokeAll();
    com::ServerExit::ExitNow(0);
}

int OpenSettingsWindow() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    int exitCode = 1;
    {
        const std::wstring progId = com::ToWide(texts::kProgIdConfigControl);
        HRESULT hr = S_OK;
        auto control = com::CreateByProgId(progId.c_str(), CLSCTX_LOCAL_SERVER, &hr);
        // exitCode becomes 0 only when the object was created and ConfigInstance succeeded.
        int32_t nShowType = formShow;
        if (control && SUCCEEDED(com::InvokeByName(control.Get(), L"ConfigInstance", DISPATCH_METHOD,
                                                   {com::LongReference(&nShowType)}, nullptr, nullptr))) {
            exitCode = 0;
        }
    }
    CoUninitialize();
    return exitCode;
}

}  // namespace velmora::config::win32
