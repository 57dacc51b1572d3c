// The toolbar loaded and unloaded many times in the demonstration browser: a browser window with the
// toolbar opens on a page with banners (the toolbar records the navigation and hides the banners) and
// closes, again and again, beside the user's window that keeps the engine running. The browser process's
// own figures and the engine's are printed at the start, the middle and the end; then the same loop
// without the toolbar, for what the browser itself costs. Prints figures; nothing is asserted.
// Usage: ToolbarLoopBench.exe <cycles> [--figures file]   (run by bench/wine-toolbar/loop.sh)
#include "shared/win32/WinInclude.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Automation.h"
#include "BrowserHost.h"
#include "Figures.h"
#include "StoreText.h"
#include "shared/Schema.h"
#include "Programs.h"

namespace {

namespace wt = velmora::winetest;
namespace browser = velmora::browser;
namespace schema = velmora::schema;

using wt::kEngineExe;
constexpr wchar_t kPage[] = L"banners.htm";
constexpr int kWarmUp = 5;

void Mark(const std::string& name, const std::wstring& figuresFile) {
    std::printf("%s:\n", name.c_str());
    for (const std::string& line : wt::MarkAndCollect(name, figuresFile)) std::printf("  %s\n", line.c_str());
    std::printf("  browser process (Windows): %s\n",
                wt::FormatFigures(wt::FiguresOf(GetCurrentProcess(), GetCurrentProcessId())).c_str());
    const std::vector<DWORD> ids = wt::ProcessIdsNamed(kEngineExe);
    velmora::win32::UniqueKernelHandle engine(
        ids.empty() ? nullptr : OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids.front()));
    if (engine) {
        std::printf("  Ospry.exe (Windows): %s\n",
                    wt::FormatFigures(wt::FiguresOf(engine.Get(), ids.front())).c_str());
    }
    std::fflush(stdout);
}

struct Timings {
    double open = 0;   // the window, its toolbar and the page
    double close = 0;  // closing as the browser closes, the toolbar's release included
};

// One window with its toolbar (or without), on its page, closed as the browser closes it.
bool Cycle(const browser::HostOptions& options, Timings& timings) {
    const double start = wt::NowMs();
    browser::BrowserWindow* window = browser::OpenBrowser(options, kPage);
    if (window == nullptr) return false;
    const bool loaded = options.bandProgId.empty() || window->BandResult() == S_OK;
    const double opened = wt::NowMs();
    window->Close();
    browser::PumpBrowserFor(0);
    timings.open += opened - start;
    timings.close += wt::NowMs() - opened;
    return loaded;
}

void PrintTimings(const char* label, int from, int to, const Timings& timings) {
    const int cycles = to - from + 1;
    std::printf("%s, cycles %d to %d: %.1f ms to open a window on its page, %.1f ms to close it\n", label,
                from, to, timings.open / cycles, timings.close / cycles);
}

bool Loop(const char* label, const browser::HostOptions& options, int cycles,
          const std::wstring& figuresFile) {
    Timings timings;
    for (int i = 0; i < kWarmUp; ++i) Cycle(options, timings);
    timings = {};
    Mark(std::string(label) + " start", figuresFile);
    int from = 1;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (!Cycle(options, timings)) {
            std::fprintf(stderr, "%s: cycle %d failed\n", label, cycle);
            return false;
        }
        if (cycle == cycles / 2) {
            PrintTimings(label, from, cycle, timings);
            Mark(std::string(label) + " middle", figuresFile);
            timings = {};
            from = cycle + 1;
        }
    }
    PrintTimings(label, from, cycles, timings);
    Mark(std::string(label) + " end", figuresFile);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int cycles = argc > 1 ? std::max(2, _wtoi(argv[1])) : 1000;
    const std::wstring figuresFile = argc > 3 && std::wstring(argv[2]) == L"--figures" ? argv[3] : L"";
    if (FAILED(OleInitialize(nullptr))) return 2;
    // The engine alone, its killer stopped: the windows of the loop are not closed by it.
    const std::string settings(schema::kSettingsKey);
    wt::WriteStoreText(settings, schema::kFirstTime, "True");
    wt::WriteStoreText(settings, schema::kStartup, schema::kModeManual);
    wt::WriteStoreText(settings, schema::kChkStopPop, "False");
    wt::WriteStoreText(settings, schema::kChkStopAds, "True");
    browser::HostOptions options;
    // The user's window keeps the engine running from the first toolbar to the last.
    browser::BrowserWindow* user = browser::OpenBrowser(options, L"index.htm");
    int status = user != nullptr && user->BandResult() == S_OK ? 0 : 1;
    std::printf("toolbar loop: %d windows with the toolbar on %ls, then %d without\n", cycles, kPage, cycles);
    if (status == 0 && !Loop("with the toolbar", options, cycles, figuresFile)) status = 1;
    browser::HostOptions bare = options;
    bare.bandProgId.clear();
    if (status == 0 && !Loop("without the toolbar", bare, cycles, figuresFile)) status = 1;
    if (user != nullptr) user->Close();
    browser::CloseAllBrowsers(10000);
    OleUninitialize();
    return status;
}
