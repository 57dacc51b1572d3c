/*
 * Ending the process first runs the revoke callback, if one is set, and then exits with code 0.
 */
#include "engine/win32/server/Win32ProcessControl.h"

#include "shared/win32/WinInclude.h"

namespace velmora::engine::server {

void Win32ProcessControl::EndProcess() {
    if (revokeClassObjects_) revokeClassObjects_();
    ExitProcess(0);
}

}  // namespace velmora::engine::server
