#pragma once
// The three things Ospry.exe does: register itself, unregister itself, and serve its classes.
#include "shared/win32/WinInclude.h"

namespace velmora::engine::server {

HRESULT RegisterServer();
HRESULT UnregisterServer();
// Runs the engine's STA until the engine ends; returns the process exit code.
int Serve();

}  // namespace velmora::engine::server
