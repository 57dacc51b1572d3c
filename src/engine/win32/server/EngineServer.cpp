#include "engine/win32/server/EngineServer.h"

#include <array>
#include <string>

#include "Ospry.h"
#include "engine/EngineTexts.h"
#include "engine/win32/adapters/Win32FileSystem.h"
#include "engine/win32/adapters/Win32MessageBox.h"
#include "engine/win32/adapters/Win32MessagePump.h"
#include "engine/win32/adapters/Win32WindowSystem.h"
#include "engine/win32/server/ComConfigManagerLink.h"
#include "engine/win32/server/ConfigControlObject.h"
#include "engine/win32/server/KeyboardPorts.h"
#include "engine/win32/server/PopupControllerObject.h"
#include "engine/win32/server/ServerContext.h"
#include "engine/win32/server/ServerTexts.h"
#include "engine/win32/server/Win32HiddenWindowFactory.h"
#include "engine/win32/server/Win32NewWindowNotifier.h"
#include "engine/win32/server/Win32ProcessControl.h"
#include "engine/win32/server/Win32TimerFactory.h"
#include "shared/win32/SystemFunctions.h"
#include "shared/win32/Win32RegistryStore.h"
#include "shared/win32/com/ClassFactory.h"
#include "shared/win32/com/ClassObjects.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/ModuleLock.h"
#include "shared/win32/com/ServerExit.h"
#include "shared/win32/com/ServerInstance.h"
#include "shared/win32/com/ServerRegistration.h"
#include "shared/win32/com/ServerSecurity.h"
#include "shared/win32/com/TypeLibrary.h"

namespace velmora::engine::server {
namespace {

struct CreatableClass {
    CLSID clsid;
    std::wstring progId;
    std::wstring_view description;
};

std::array<CreatableClass, 2> CreatableClasses() {
    return {{
        {CLSID_PopupController, com::ToWide(engine::texts::kProgIdPopupController),
         texts::kPopupControllerDescription},
        {CLSID_ConfigControl, com::ToWide(engine::texts::kProgIdConfigControl),
         texts::kConfigControlDescription},
    }};
}

com::ServerClass RegistryEntry(const CreatableClass& entry, const std::wstring& description) {
    return {entry.clsid, entry.progId.c_str(), description.c_str()};
}

class Win32Clock final : public Clock {
  public:
    int64_t NowMilliseconds() override { return static_cast<int64_t>(velmora::win32::TickCount64()); }
};

// Every port of the engine on its Windows adapter.
struct ServerPorts {
    explicit ServerPorts(com::ServerExit& exit) : process(exit) {}

    EnginePorts View() {
        return {windows,  store, files,         box,           pump,    timers,
                keyboard, hook,  hiddenWindows, configManager, process, newWindows, clock};
    }

    engine::win32::Win32WindowSystem windows;
    velmora::win32::Win32RegistryStore store;
    engine::win32::Win32FileSystem files;
    engine::win32::Win32MessageBox box;
    engine::win32::Win32MessagePump pump;
    Win32TimerFactory timers;
    ServerKeyboard keyboard;
    ServerKeyboardHook hook;
    Win32HiddenWindowFactory hiddenWindows;
    ComConfigManagerLink configManager;
    Win32ProcessControl process;
    Win32NewWindowNotifierFactory newWindows;
    Win32Clock clock;
};

template <typename Object>
HRESULT RegisterFactory(com::ClassObjects& classObjects, REFCLSID clsid, ServerContext& context) {
    auto* factory = new com::ClassFactory([&context](REFIID iid, void** object) {
        return Object::Create(context)->QueryInterface(iid, object);
    });
    const HRESULT hr = classObjects.Register(clsid, factory);
    factory->Release();
    return hr;
}

}  // namespace

HRESULT RegisterServer() {
    const std::wstring exePath = velmora::win32::ModulePath();
    HRESULT hr = com::RegisterEmbeddedTypeLibrary(exePath);
    for (const CreatableClass& entry : CreatableClasses()) {
        if (FAILED(hr)) break;
        const std::wstring description(entry.description);
        hr = com::RegisterLocalServer(RegistryEntry(entry, description), exePath, LIBID_Ospry);
    }
    return hr;
}

HRESULT UnregisterServer() {
    HRESULT result = S_OK;
    for (const CreatableClass& entry : CreatableClasses()) {
        const std::wstring description(entry.description);
        const HRESULT hr =
            com::UnregisterLocalServer(RegistryEntry(entry, description), velmora::win32::ModulePath());
        if (FAILED(hr)) result = hr;
    }
    const HRESULT hr = com::UnregisterEmbeddedTypeLibrary(velmora::win32::ModulePath());
    return FAILED(hr) ? hr : result;
}

int Serve() {
    // A copy that COM started beside the serving engine leaves: its launcher is served by that engine.
    com::ServerInstance instance(texts::kServingLockName);
    if (!instance.Acquire()) return 0;
    if (FAILED(OleInitialize(nullptr))) return 1;
    // Before any object is offered: a Protected Mode browser's calls come from low integrity.
    com::SecureServerProcess();
    com::ClassObjects classObjects;
    com::ServerExit exit([&classObjects, &instance] {
        classObjects.RevokeAll();
        instance.Release();
    });
    ServerPorts ports(exit);
    Engine engine(ports.View());
    ServerContext context(engine, com::LoadModuleTypeLibrary());
    // The server ends when no client holds an object of it, unless the shared killer lives: once it
    // exists, only the controller's last Release ends the engine.
    com::ModuleLock::SetZeroHandler([&engine, &exit] {
        if (!engine.sharedKiller) exit.Request();
    });
    const bool offered =
        SUCCEEDED(RegisterFactory<PopupControllerObject>(classObjects, CLSID_PopupController, context)) &&
        SUCCEEDED(RegisterFactory<ConfigControlObject>(classObjects, CLSID_ConfigControl, context));
    if (offered) com::RunMessageLoop();
    classObjects.RevokeAll();
    com::ServerExit::ExitNow(0);
}

}  // namespace velmora::engine::server
