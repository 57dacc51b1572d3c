// Leak runs under Wine: every COM object of a server created and released many times by a late-bound
// client, with the server's handles, GDI/USER objects and private bytes read at the start, the middle and
// the end. Prints figures; never fails on them.
// Usage: LeakBench.exe <server-exe-name> <cycles> <ProgID>...
#include "shared/win32/WinInclude.h"

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Automation.h"
#include "EngineClient.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/LateBound.h"

namespace {

namespace wt = velmora::winetest;

struct Figures {
    DWORD handles = 0;
    DWORD gdi = 0;
    DWORD user = 0;
    double privateMb = 0;
};

Figures Measure(HANDLE process) {
    Figures figures;
    GetProcessHandleCount(process, &figures.handles);
    figures.gdi = GetGuiResources(process, GR_GDIOBJECTS);
    figures.user = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX counters{};
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof(counters))) {
        figures.privateMb = counters.PrivateUsage / (1024.0 * 1024.0);
    }
    return figures;
}

// Wine answers these only for some processes: run.sh adds the server's figures from Linux at each mark.
void Print(const char* when, int cycle, const Figures& f) {
    std::printf("%-6s after %6d cycles: Windows handles %lu, GDI %lu, USER %lu, private %.2f MB\n", when,
                cycle, static_cast<unsigned long>(f.handles), static_cast<unsigned long>(f.gdi),
                static_cast<unsigned long>(f.user), f.privateMb);
    std::printf("mark: %s %d\n", when, cycle);
    std::fflush(stdout);
    Sleep(1500);  // run.sh reads the server's Linux figures now
}

// One cycle: each class created by ProgID and dropped; the engine's controller also hands out and takes
// back the Popup.
bool Cycle(const std::vector<std::wstring>& progIds) {
    for (const std::wstring& progId : progIds) {
        HRESULT hr = E_FAIL;
        auto object = velmora::com::CreateByProgId(progId.c_str(), CLSCTX_LOCAL_SERVER, &hr);
        if (!object) return false;
        if (progId == L"Ospry.PopupController") {
            wt::EngineClient client;
            if (FAILED(client.CreateController()) || FAILED(client.Instance(1, wt::kOtherClient)) ||
                FAILED(client.Release(1, wt::kOtherClient))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: LeakBench <server-exe> <cycles> <ProgID>...\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    const std::wstring server = argv[1];
    const int cycles = std::max(1, _wtoi(argv[2]));
    const std::vector<std::wstring> progIds(argv + 3, argv + argc);
    int status = 0;
    {
        // One client holds the server for the whole run, so every cycle meets the same process.
        wt::EngineClient holder;
        auto held = velmora::com::CreateByProgId(progIds.front().c_str(), CLSCTX_LOCAL_SERVER, nullptr);
        if (progIds.front() == L"Ospry.PopupController") {
            holder.CreateController();
            holder.Instance(1, wt::kOtherClient);
        }
        if (!Cycle(progIds)) {
            std::fprintf(stderr, "the first cycle failed\n");
            return 1;
        }
        velmora::win32::UniqueKernelHandle process =
            wt::OpenProcessNamed(server.c_str(), PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
        if (!process) {
            std::fprintf(stderr, "the server process was not found\n");
            return 1;
        }
        std::printf("%ls: %d cycles of", server.c_str(), cycles);
        for (const std::wstring& progId : progIds) std::printf(" %ls", progId.c_str());
        std::printf("\n");
        Print("start", 1, Measure(process.Get()));
        for (int cycle = 2; cycle <= cycles; ++cycle) {
            if (!Cycle(progIds)) {
                std::fprintf(stderr, "cycle %d failed\n", cycle);
                status = 1;
                break;
            }
            if (cycle == cycles / 2) Print("middle", cycle, Measure(process.Get()));
        }
        Print("end", cycles, Measure(process.Get()));
        if (progIds.front() == L"Ospry.PopupController") holder.Release(1, wt::kOtherClient);
    }
    CoUninitialize();
    return status;
}
