#pragma once
// How an out-of-process server ends. COM sends the reply to a call from an RPC thread after the
// server's thread has returned from it, so a server that exits inside the call that ended it (or right
// after) leaves its caller with an RPC failure. The server therefore stops taking new clients at once,
// lets its loop run a moment longer for the reply to leave, and then exits.
#include "shared/win32/WinInclude.h"

#include <functional>

namespace velmora::com {

class ServerExit {
  public:
    // How long the loop keeps running after the end was asked for.
    static constexpr UINT kReplyGraceMs = 150;

    // stopOffering revokes the server's class objects.
    explicit ServerExit(std::function<void()> stopOffering) : stopOffering_(std::move(stopOffering)) {}
    ServerExit(const ServerExit&) = delete;
    ServerExit& operator=(const ServerExit&) = delete;
    ~ServerExit();

    // Stops offering the classes now and ends the calling thread's message loop after the grace time.
    // Later requests change nothing.
    void Request();
    bool Requested() const { return timer_ != 0; }

    // Ends the process without CoUninitialize: Wine's can deadlock when a client's last release arrives
    // after the loop has ended.
    [[noreturn]] static void ExitNow(UINT code);

  private:
    static void CALLBACK OnGraceOver(HWND, UINT, UINT_PTR id, DWORD);

    std::function<void()> stopOffering_;
    UINT_PTR timer_ = 0;
};

// Runs the calling thread's message loop until WM_QUIT.
void RunMessageLoop();

}  // namespace velmora::com
