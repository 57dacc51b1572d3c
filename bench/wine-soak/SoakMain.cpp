// SoakRun.exe: the soak run under Wine (bench/wine-soak/run.sh, tests/wine/soak/run.sh). Prints its
// figures and, as GoogleTest prints tests, its checks; exits non-zero when a check fails.
// With --hold <event>: the client that connects to the engine with its events, says so through the named
// event and waits to be killed.
#include "shared/win32/WinInclude.h"

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CrashReport.h"
#include "EngineClient.h"
#include "SoakOptions.h"
#include "SoakRun.h"
#include "shared/win32/Handles.h"

namespace {

namespace wt = velmora::winetest;

int HoldTheEngine(const std::wstring& eventName) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    velmora::win32::UniqueHwnd window(
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    int events = 0;
    wt::EngineClient client([&events](DISPID, const DISPPARAMS&) { ++events; });
    if (FAILED(client.Connect(window.Get(), wt::kOtherClient))) return 1;
    velmora::win32::UniqueKernelHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName.c_str()));
    if (!ready) return 1;
    SetEvent(ready.Get());
    // Holds the engine and takes its events until it is killed.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wt::InstallCrashReport();
    const std::vector<std::wstring> arguments(argv + 1, argv + argc);
    const auto options = velmora::soak::ParseSoakOptions(arguments);
    if (!options) {
        std::fprintf(stderr, "%s\n", velmora::soak::kSoakUsage);
        return 2;
    }
    if (!options->holdEvent.empty()) return HoldTheEngine(options->holdEvent);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    int result = 0;
    {
        velmora::soak::SoakRun run(*options);
        result = run.Run();
    }
    CoUninitialize();
    return result;
}
