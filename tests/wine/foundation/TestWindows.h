#pragma once
// Real top-level windows for the tests: hidden frames of a given class whose window procedure records the
// close requests it receives and then destroys the window.
#include "shared/win32/WinInclude.h"

#include <string>
#include <vector>

#include "shared/win32/Handles.h"

namespace velmora::wintest {

struct WindowLog {
    std::vector<HWND> closed;  // every WM_CLOSE, in arrival order
    std::vector<UINT> user;    // WM_APP messages' wParam, in arrival order
};

inline WindowLog& Received() {
    static WindowLog log;
    return log;
}

inline LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        Received().closed.push_back(window);
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_APP) {
        Received().user.push_back(static_cast<UINT>(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

inline void RegisterRecordingClass(const char* className) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordingWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);  // a second registration fails harmlessly
}

// A hidden top-level window; it is destroyed with its wrapper unless it has gone already.
inline win32::UniqueHwnd MakeTopLevel(const char* className, const std::string& caption) {
    RegisterRecordingClass(className);
    return win32::UniqueHwnd(CreateWindowExA(0, className, caption.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                             100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
}

// Lets the posted messages of this thread run.
inline void PumpPending() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

inline std::string ReadWholeFileShared(const std::string& path, bool* opened = nullptr) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (opened) *opened = file != INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    return text;
}

}  // namespace velmora::wintest
