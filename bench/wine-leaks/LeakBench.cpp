// Leak runs under Wine: every COM object of a server created and released many times by a late-bound
// client, with marks at the start, the middle and the end where run.sh reads the server's figures.
// Prints figures; never fails on them.
// Usage: LeakBench.exe <server-exe-name> <cycles> <ProgID>...
#include "shared/win32/WinInclude.h"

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

// Wine reports no handle, GDI or USER counts or private bytes of another process: run.sh reads the
// server's Linux figures at each mark.
void Mark(const char* when, int cycle) {
    std::printf("mark: %s %d\n", when, cycle);
    std::fflush(stdout);
    Sleep(1500);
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
        Mark("start", 1);
        for (int cycle = 2; cycle <= cycles; ++cycle) {
            if (!Cycle(progIds)) {
                std::fprintf(stderr, "cycle %d failed\n", cycle);
                status = 1;
                break;
            }
            if (cycle == cycles / 2) Mark("middle", cycle);
        }
        Mark("end", cycles);
        if (progIds.front() == L"Ospry.PopupController") holder.Release(1, wt::kOtherClient);
    }
    CoUninitialize();
    return status;
}
