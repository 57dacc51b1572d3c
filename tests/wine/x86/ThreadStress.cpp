// The emulation probe: the main thread and three workers each create, read and destroy windows, and
// threads come and go, for the given number of seconds ("ThreadStress.exe <seconds> [workers]"; with 0
// workers it keeps to the main thread, the control). Exits 0 and prints "threads: ok N" when every
// thread finished its work; anything else (a crash, a hang, a lost window) is a failure of the run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

volatile LONG g_rounds = 0;
volatile LONG g_faults = 0;
DWORD g_until = 0;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

void Round() {
    HWND window = CreateWindowExW(0, L"VelmoraProbe", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        InterlockedIncrement(&g_faults);
        return;
    }
    wchar_t text[16] = {};
    if (GetWindowTextW(window, text, 16) != 5) InterlockedIncrement(&g_faults);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    if (GetWindowLongPtrW(window, GWLP_USERDATA) != reinterpret_cast<LONG_PTR>(window))
        InterlockedIncrement(&g_faults);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (!DestroyWindow(window)) InterlockedIncrement(&g_faults);
    InterlockedIncrement(&g_rounds);
}

DWORD WINAPI Worker(void*) {
    while (GetTickCount() < g_until) Round();
    return 0;
}

// A short-lived thread: Wine ends threads with a signal from its server, which is what the emulation
// handles worst.
DWORD WINAPI Brief(void*) {
    Round();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 8;
    const int workerCount = argc > 2 ? std::atoi(argv[2]) : 3;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ProbeProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VelmoraProbe";
    if (!RegisterClassW(&windowClass)) return 3;
    g_until = GetTickCount() + seconds * 1000;
    HANDLE workers[3] = {};
    for (int i = 0; i < workerCount && i < 3; ++i)
        workers[i] = CreateThread(nullptr, 0, Worker, nullptr, 0, nullptr);
    int brief = 0;
    while (GetTickCount() < g_until) {
        Round();
        if (workerCount == 0) continue;
        HANDLE thread = CreateThread(nullptr, 0, Brief, nullptr, 0, nullptr);
        if (thread != nullptr) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
            ++brief;
        }
    }
    for (int i = 0; i < workerCount && i < 3; ++i) {
        HANDLE worker = workers[i];
        if (worker == nullptr || WaitForSingleObject(worker, 30000) != WAIT_OBJECT_0) return 4;
        CloseHandle(worker);
    }
    std::printf("threads: %s %ld rounds, %d brief threads, %ld faults\n", g_faults == 0 ? "ok" : "FAILED",
                g_rounds, brief, g_faults);
    return g_faults == 0 ? 0 : 5;
}
