#include "engine/win32/adapters/Win32MessagePump.h"

#include "shared/win32/WinInclude.h"

namespace velmora::engine::win32 {

void Win32MessagePump::DoEvents() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit request belongs to the thread's own loop: leave it queued for that loop to see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace velmora::engine::win32
