#pragma once
// One serving process per out-of-process server and session. When two clients first ask for a server at
// once, each for a class not yet offered, COM may start it twice. A second copy that offered its classes
// too would split the clients between two processes, and a copy that ends as its own clients leave can
// end under a client that has just been handed its class object. So a later copy waits for the serving
// one to end; if it does not, the later copy leaves without offering anything and its launcher is served
// by the copy that runs.
#include "shared/win32/Handles.h"
#include "shared/win32/WinInclude.h"

namespace velmora::com {

class ServerInstance {
  public:
    // How long a later copy waits for the serving one to end. It must outlast the time in which COM
    // takes a launched server's end for a failed start (about a second under Wine), so that the launcher
    // keeps looking for the class and finds the running copy's.
    static constexpr DWORD kWaitForServingCopyMs = 5000;

    // name: the session-wide name of the server's lock ("Local\..."), one per server program.
    explicit ServerInstance(const wchar_t* name);
    ServerInstance(const ServerInstance&) = delete;
    ServerInstance& operator=(const ServerInstance&) = delete;
    ~ServerInstance();

    // True when this process may serve: no other copy serves, or the serving one ended (or stopped
    // offering its classes) within waitMs. Without a lock (it could not be made) every copy serves.
    bool Acquire(DWORD waitMs = kWaitForServingCopyMs);

    // Lets a copy started from now on serve. Called on the thread that acquired, when this process
    // stops offering its classes; a process that ends without it frees the lock as it ends.
    void Release();

  private:
    win32::UniqueKernelHandle lock_;
    bool owned_ = false;
};

}  // namespace velmora::com
