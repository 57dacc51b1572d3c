#include "shared/win32/com/ServerExit.h"

namespace velmora::com {

ServerExit::~ServerExit() {
    if (timer_ != 0) KillTimer(nullptr, timer_);
}

void ServerExit::Request() {
    if (timer_ != 0) return;
    if (stopOffering_) stopOffering_();
    timer_ = SetTimer(nullptr, 0, kReplyGraceMs, &ServerExit::OnGraceOver);
    // Without a timer there is no grace: end the loop with the next message.
    if (timer_ == 0) PostQuitMessage(0);
}

void CALLBACK ServerExit::OnGraceOver(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PostQuitMessage(0);
}

void ServerExit::ExitNow(UINT code) {
    ExitProcess(code);
}

void RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace velmora::com
