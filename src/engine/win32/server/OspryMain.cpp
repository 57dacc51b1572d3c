// Ospry.exe: the engine's out-of-process automation server.
#include "engine/win32/server/CommandLine.h"
#include "engine/win32/server/EngineServer.h"
#include "shared/win32/WinInclude.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/ServerRegistration.h"

using velmora::engine::server::ServerCommand;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const std::wstring arguments = velmora::com::ToWide(commandLine != nullptr ? commandLine : "");
    switch (velmora::engine::server::ParseCommandLine(arguments)) {
        case ServerCommand::Register:
            return velmora::com::RunRegistration(&velmora::engine::server::RegisterServer);
        case ServerCommand::Unregister:
            return velmora::com::RunRegistration(&velmora::engine::server::UnregisterServer);
        case ServerCommand::Serve:
            return velmora::engine::server::Serve();
        case ServerCommand::None:
            break;
    }
    // Started by hand: there is no object to serve, so the engine ends at once.
    return 0;
}
