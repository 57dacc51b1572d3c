#include "config/win32/ConfigServer.h"

#include <string>

#include "Osprycon.h"
#include "config/ConfigTexts.h"
#include "config/win32/ConfigApplication.h"
#include "config/win32/ConfigObject.h"
#include "config/win32/SettingsDialog.h"
#include "shared/win32/com/ClassFactory.h"
#include "shared/win32/com/ClassObjects.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/ModuleLock.h"
#include "shared/win32/com/ServerRegistration.h"
#include "shared/win32/com/TypeLibrary.h"

namespace velmora::config::win32 {
namespace {

constexpr wchar_t kDescription[] = L"Velmora Configuration Manager";
// Time for the answer to the last call to leave the process before it ends.
constexpr UINT kAnswerDelayMs = 200;

void CALLBACK QuitNow(HWND, UINT, UINT_PTR, DWORD) {
    PostQuitMessage(0);
}

com::LocalServerClass ConfigControlEntry(const std::wstring& progId) {
    return {CLSID_ConfigControl, progId.c_str(), kDescription};
}

}  // namespace

HRESULT RegisterServer() {
    const std::wstring exePath = com::ModulePath();
    HRESULT hr = com::RegisterEmbeddedTypeLibrary(exePath);
    if (FAILED(hr)) return hr;
    const std::wstring progId = com::ToWide(texts::kProgIdConfigControl);
    return com::RegisterLocalServer(ConfigControlEntry(progId), exePath, LIBID_Osprycon);
}

HRESULT UnregisterServer() {
    const std::wstring progId = com::ToWide(texts::kProgIdConfigControl);
    const HRESULT result = com::UnregisterLocalServer(ConfigControlEntry(progId));
    const HRESULT hr = com::UnregisterEmbeddedTypeLibrary(com::ModulePath());
    return FAILED(hr) ? hr : result;
}

int Serve(HINSTANCE instance) {
    if (FAILED(OleInitialize(nullptr))) return 1;
    com::ClassObjects classObjects;
    bool ending = false;
    auto end = [&classObjects, &ending] {
        // No new client from here on. The answer to the call in progress leaves on another thread once
        // the call returns: the loop runs a moment longer so that it is not cut off.
        if (ending) return;
        ending = true;
        classObjects.RevokeAll();
        SetTimer(nullptr, 0, kAnswerDelayMs, &QuitNow);
    };
    ConfigApplication app(instance, com::LoadModuleTypeLibrary(),
                          ProcessEnd{end, [end] {
                                         if (com::ModuleLock::Count() == 0) end();
                                     }});
    app.SetEnding([&ending] { return ending; });
    // While the settings window is loaded the process stays, whether or not a client holds an object.
    com::ModuleLock::SetZeroHandler([&app, end] {
        if (!app.WindowLoaded()) end();
    });
    auto* factory = new com::ClassFactory([&app](REFIID iid, void** object) {
        return ConfigControlObject::Create(app)->QueryInterface(iid, object);
    });
    const HRESULT offered = classObjects.Register(CLSID_ConfigControl, factory);
    factory->Release();
    if (SUCCEEDED(offered)) RunMessageLoop([&app] { return app.SettingsHwnd(); });
    classObjects.RevokeAll();
    // Wine's CoUninitialize can hang in a server whose clients are gone: end at once instead.
    ExitProcess(0);
}

}  // namespace velmora::config::win32
