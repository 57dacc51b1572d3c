// Osprycon.exe: the configuration manager's out-of-process automation server.
#include "config/win32/ConfigServer.h"
#include "engine/win32/server/CommandLine.h"
#include "shared/win32/WinInclude.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/ServerRegistration.h"

using velmora::engine::server::ServerCommand;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    const std::wstring arguments = velmora::com::ToWide(commandLine != nullptr ? commandLine : "");
    switch (velmora::engine::server::ParseCommandLine(arguments)) {
        case ServerCommand::Register:
            return velmora::com::RunRegistration(&velmora::config::win32::RegisterServer);
        case ServerCommand::Unregister:
            return velmora::com::RunRegistration(&velmora::config::win32::UnregisterServer);
        case ServerCommand::Serve:
            return velmora::config::win32::Serve(instance);
        case ServerCommand::None:
            break;
    }
    // Started by hand (the Start menu, the installer): the settings window opens, served by the one
    // configuration manager process that COM starts or finds.
    return velmora::config::win32::OpenSettingsWindow();
}
