#pragma once
// The three things Osprycon.exe does: register itself, unregister itself, and serve its classes.
#include "shared/win32/WinInclude.h"

namespace velmora::config::win32 {

HRESULT RegisterServer();
HRESULT UnregisterServer();
// Runs the configuration manager's STA until it ends; returns the process exit code.
int Serve(HINSTANCE instance);
// As a client of the server: ConfigInstance(1), then this process ends.
int OpenSettingsWindow();

}  // namespace velmora::config::win32
