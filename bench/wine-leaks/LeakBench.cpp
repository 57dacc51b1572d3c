// Leak runs under Wine: every COM class of a server created and released many times by a late-bound
// client, with the server's figures at the start, the middle and the end: its Windows figures as this
// client can read them, and its Linux figures, which run.sh samples at the marks printed here.
// Prints figures; never fails on them.
// Usage: LeakBench.exe <server-exe-name> <cycles> [--figures file] <ProgID>...
#include "shared/win32/WinInclude.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Automation.h"
#include "EngineClient.h"
#include "Figures.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/LateBound.h"

namespace {

namespace wt = velmora::winetest;
namespace com = velmora::com;

constexpr wchar_t kEngineController[] = L"Ospry.PopupController";
constexpr wchar_t kManagerControl[] = L"Osprycon.ConfigControl";
constexpr int32_t kHidden = 2;  // ConfigInstance: FormHide

// The configuration manager's Config comes from ConfigControl: ConfigInstance(2) hands it out (the
// first call creates the hidden settings window), and its window handle is read as clients read it.
bool UseConfig(IDispatch* control) {
    int32_t show = kHidden;
    wt::Variant config, handle;
    if (FAILED(com::InvokeByName(control, L"ConfigInstance", DISPATCH_METHOD, {com::LongReference(&show)},
                                 config.Put(), nullptr))) {
        return false;
    }
    const auto object = config.ToDispatch();
    return object && SUCCEEDED(com::InvokeByName(object.Get(), L"ConfigHwnd", DISPATCH_PROPERTYGET, {},
                                                 handle.Put(), nullptr));
}

// One cycle: each class created by ProgID and dropped; the engine's controller also hands out and takes
// back the Popup, the configuration manager's control its Config.
bool Cycle(const std::vector<std::wstring>& progIds) {
    for (const std::wstring& progId : progIds) {
        HRESULT hr = E_FAIL;
        auto object = com::CreateByProgId(progId.c_str(), CLSCTX_LOCAL_SERVER, &hr);
        if (!object) return false;
        if (progId == kEngineController) {
            wt::EngineClient client;
            if (FAILED(client.CreateController()) || FAILED(client.Instance(1, wt::kOtherClient)) ||
                FAILED(client.Release(1, wt::kOtherClient))) {
                return false;
            }
        }
        if (progId == kManagerControl && !UseConfig(object.Get())) return false;
    }
    return true;
}

void Mark(const char* when, int cycle, const std::wstring& server, const std::wstring& figuresFile) {
    const std::string name = std::string(when) + "@" + std::to_string(cycle);
    std::printf("%s (cycle %d):\n", when, cycle);
    for (const std::string& line : wt::MarkAndCollect(name, figuresFile)) std::printf("  %s\n", line.c_str());
    const std::vector<DWORD> ids = wt::ProcessIdsNamed(server.c_str());
    velmora::win32::UniqueKernelHandle process(
        ids.empty() ? nullptr : OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids.front()));
    if (process) {
        std::printf("  %ls (Windows): %s\n", server.c_str(),
                    wt::FormatFigures(wt::FiguresOf(process.Get(), ids.front())).c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> arguments(argv + 1, argv + argc);
    std::wstring figuresFile;
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != L"--figures") continue;
        figuresFile = arguments[i + 1];
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        break;
    }
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: LeakBench <server-exe> <cycles> [--figures file] <ProgID>...\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    const std::wstring server = arguments[0];
    const int cycles = std::max(2, _wtoi(arguments[1].c_str()));
    const std::vector<std::wstring> progIds(arguments.begin() + 2, arguments.end());
    int status = 0;
    {
        // One client holds the server for the whole run, so every cycle meets the same process.
        wt::EngineClient holder;
        auto held = com::CreateByProgId(progIds.front().c_str(), CLSCTX_LOCAL_SERVER, nullptr);
        if (progIds.front() == kEngineController) {
            holder.CreateController();
            holder.Instance(1, wt::kOtherClient);
        }
        // The first cycle warms up what every later one reuses.
        if (!Cycle(progIds)) {
            std::fprintf(stderr, "the first cycle failed\n");
            return 1;
        }
        std::printf("%ls: %d cycles of", server.c_str(), cycles);
        for (const std::wstring& progId : progIds) std::printf(" %ls", progId.c_str());
        std::printf("\n");
        Mark("start", 1, server, figuresFile);
        const double started = wt::NowMs();
        for (int cycle = 2; cycle <= cycles; ++cycle) {
            if (!Cycle(progIds)) {
                std::fprintf(stderr, "cycle %d failed\n", cycle);
                status = 1;
                break;
            }
            if (cycle == cycles / 2) Mark("middle", cycle, server, figuresFile);
            // Progress, so that a run that stops (Wine's COM runtime can deadlock under this churn) shows where.
            if (cycle % 1000 == 0) {
                std::printf("cycle %d at %.0f s\n", cycle, (wt::NowMs() - started) / 1000);
                std::fflush(stdout);
            }
        }
        Mark("end", cycles, server, figuresFile);
        if (progIds.front() == kEngineController) holder.Release(1, wt::kOtherClient);
        // The configuration manager runs while its window is loaded: it is ended as the engine ends it.
        if (held && progIds.front() == kManagerControl)
            com::InvokeByName(held.Get(), L"ReleaseConfig", DISPATCH_METHOD, {}, nullptr, nullptr);
    }
    CoUninitialize();
    return status;
}
