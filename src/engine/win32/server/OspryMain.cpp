// Ospry.exe: the engine's out-of-process automation server.
#include "engine/win32/server/CommandLine.h"
#include "engine/win32/server/EngineServer.h"
#include "shared/win32/WinInclude.h"
#include "shared/win32/com/ComText.h"

using velmora::engine::server::ServerCommand;

namespace {

int RunRegistration(HRESULT (*step)()) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const HRESULT hr = step();
    CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const std::wstring arguments = velmora::com::ToWide(commandLine != nullptr ? commandLine : "");
    switch (velmora::engine::server::ParseCommandLine(arguments)) {
        case ServerCommand::Register:
            return RunRegistration(&velmora::engine::server::RegisterServer);
        case ServerCommand::Unregister:
            return RunRegistration(&velmora::engine::server::UnregisterServer);
        case ServerCommand::Serve:
            return velmora::engine::server::Serve();
        case ServerCommand::None:
            break;
    }
    // Started by hand: there is no object to serve, so the engine ends at once.
    return 0;
}
