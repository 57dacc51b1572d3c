// EngineBench.exe: figures of the real engine under Wine, printed, never judged.
//  - kill latency: from the moment a popup's caption gets a page title to its close request arriving,
//    at speed 10 (100 ms) and speed 6 (500 ms);
//  - CPU time of the idle, started engine at speed 10 over 30 s;
//  - memory of the engine against an empty window program;
//  - with --new-frames LABEL, only this: new frame to closed, for a frame that opens untitled and gets its
//    page title 30 ms later, at speed 10 and at the default 1000 ms (run.sh runs it against this engine and
//    against one without the wake-up on a new frame, side by side).
// Lines starting with "mark:" let run.sh sample the same processes from the Linux side at those moments.
#include "shared/win32/WinInclude.h"

#include <psapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "EngineClient.h"
#include "Programs.h"
#include "IdleClass.h"
#include "StoreText.h"
#include "engine/EngineTexts.h"
#include "shared/Schema.h"
#include "shared/win32/Handles.h"

namespace {

using velmora::win32::UniqueHwnd;
using velmora::win32::UniqueKernelHandle;
namespace wt = velmora::winetest;
namespace texts = velmora::engine::texts;
namespace schema = velmora::schema;

using wt::kEngineExe;
constexpr wchar_t kEmptyWindowExe[] = L"EmptyWindow.exe";
constexpr char kHomeCaption[] = "Bench Home - Microsoft Internet Explorer";
constexpr char kPopupCaption[] = "Bench Popup - Microsoft Internet Explorer";
constexpr char kPopupUrl[] = "http://popups.bench.example/offer.html";
constexpr DWORD kIdleMs = 30000;
constexpr LONG kSpeed10Ms = 100;
constexpr LONG kSpeed6Ms = 500;
constexpr double kLatencyAllowanceMs = 20;
constexpr int kSamplesAtSpeed10 = 30;
constexpr int kSamplesAtSpeed6 = 12;
constexpr DWORD kTitleDelayMs = 30;
constexpr int kNewFrameSamples = 20;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    std::fflush(stdout);
}

// A browser frame that notes when its close request arrived, then goes away as a browser frame does.
class Frame {
  public:
    explicit Frame(const char* caption) {
        const std::string frameClass(texts::kBrowserFrameClass);
        static const bool registered = [&] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = Procedure;
            windowClass.hInstance = GetModuleHandleA(nullptr);
            windowClass.lpszClassName = frameClass.c_str();
            return RegisterClassA(&windowClass) != 0;
        }();
        (void)registered;
        window_.Reset(CreateWindowExA(0, frameClass.c_str(), caption, WS_OVERLAPPEDWINDOW, 0, 0, 320, 200,
                                      nullptr, nullptr, GetModuleHandleA(nullptr), this));
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    HWND Handle() const { return window_.Get(); }
    double ClosedAt() const { return closedAt_; }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrA(
                window, GWLP_USERDATA,
                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<Frame*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self != nullptr && message == WM_CLOSE && self->closedAt_ < 0) self->closedAt_ = wt::NowMs();
        if (self != nullptr && message == WM_NCDESTROY) self->window_.Release();
        return DefWindowProcA(window, message, wParam, lParam);
    }

    UniqueHwnd window_;
    double closedAt_ = -1;
};

// Restarts the killer with a new watcher interval, as Apply in the configuration manager would.
LONG SetSpeed(wt::EngineClient& engine, LONG intervalMs) {
    wt::WriteStoreText(schema::kSettingsKey, schema::kTxtSpeed, std::to_string(intervalMs));
    engine.Call(L"Reset");
    engine.Call(L"StopKiller");
    engine.Call(L"StartKiller");
    return engine.LongProperty(L"PopupKillerInterval", -1);
}

void ReportLatency(const char* label, LONG intervalMs, std::vector<double> samples, int missed) {
    if (samples.empty()) {
        Say("kill latency %s: no popup was closed (%d missed)", label, missed);
        return;
    }
    std::sort(samples.begin(), samples.end());
    const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / samples.size();
    const double target = intervalMs + kLatencyAllowanceMs;
    const auto within = std::count_if(samples.begin(), samples.end(), [&](double s) { return s <= target; });
    const int n = static_cast<int>(samples.size());
    Say("kill latency %s (interval %ld ms): n=%d min=%.1f median=%.1f mean=%.1f p90=%.1f max=%.1f ms; "
        "%d of %d within %.0f ms; %d not closed",
        label, static_cast<long>(intervalMs), n, samples.front(), samples[n / 2], mean, samples[n * 9 / 10],
        samples.back(), static_cast<int>(within), n, target, missed);
}

// Each popup opens untitled (left alone), waits a random part of an interval, then gets its page title.
void MeasureKillLatency(wt::EngineClient& engine, const char* label, LONG speedMs, int count) {
    const LONG interval = SetSpeed(engine, speedMs);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> phase(0, static_cast<int>(interval));
    std::vector<double> samples;
    int missed = 0;
    for (int i = 0; i < count; ++i) {
        Frame popup(texts::kUntitledCaption.data());
        wt::PumpFor(static_cast<DWORD>(interval + phase(random)));
        if (popup.ClosedAt() >= 0) {
            ++missed;  // closed while untitled: not what the engine should do
            continue;
        }
        const double titled = wt::NowMs();
        SetWindowTextA(popup.Handle(), kPopupCaption);
        if (wt::PumpUntil([&] { return popup.ClosedAt() >= 0; }, static_cast<DWORD>(interval * 5 + 1000))) {
            samples.push_back(popup.ClosedAt() - titled);
        } else {
            ++missed;
        }
    }
    ReportLatency(label, interval, std::move(samples), missed);
}

// A popup as a browser opens one: created untitled at a random phase of the timer, its page title
// kTitleDelayMs later; from its creation to its close request.
void MeasureNewFrameLatency(wt::EngineClient& engine, HWND home, const char* label, LONG speedMs, int count) {
    const LONG interval = SetSpeed(engine, speedMs);
    // Wine tells a thread which hooks are set when it next receives a message, as a browser's threads do
    // all the time: without one, the first frame would raise no event for the engine to hear.
    PostMessageA(home, WM_NULL, 0, 0);
    wt::PumpFor(50);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> phase(0, static_cast<int>(interval));
    std::vector<double> samples;
    int missed = 0;
    for (int i = 0; i < count; ++i) {
        wt::PumpFor(static_cast<DWORD>(phase(random)));
        const double created = wt::NowMs();
        Frame popup(texts::kUntitledCaption.data());
        wt::PumpFor(kTitleDelayMs);
        if (popup.ClosedAt() >= 0) {
            ++missed;  // closed while untitled: not what the engine should do
            continue;
        }
        SetWindowTextA(popup.Handle(), kPopupCaption);
        if (wt::PumpUntil([&] { return popup.ClosedAt() >= 0; }, static_cast<DWORD>(interval * 5 + 1000))) {
            samples.push_back(popup.ClosedAt() - created);
        } else {
            ++missed;
        }
    }
    if (samples.empty()) {
        Say("new frame to closed, %s (interval %ld ms): no popup was closed (%d missed)", label,
            static_cast<long>(interval), missed);
        return;
    }
    std::sort(samples.begin(), samples.end());
    const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / samples.size();
    const int n = static_cast<int>(samples.size());
    Say("new frame to closed, %s (interval %ld ms, title after %lu ms): n=%d min=%.1f median=%.1f mean=%.1f "
        "p90=%.1f max=%.1f ms; %d not closed",
        label, static_cast<long>(interval), static_cast<unsigned long>(kTitleDelayMs), n, samples.front(),
        samples[n / 2], mean, samples[n * 9 / 10], samples.back(), missed);
}

double CpuMs(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
    auto ms = [](const FILETIME& t) {
        return ((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

void MeasureIdleCpu(wt::EngineClient& engine, HANDLE process) {
    SetSpeed(engine, kSpeed10Ms);
    wt::PumpFor(1000);
    const double cpuBefore = CpuMs(process);
    const double wallBefore = wt::NowMs();
    Say("mark: idle-begin");
    wt::PumpFor(kIdleMs);
    Say("mark: idle-end");
    const double cpu = CpuMs(process) - cpuBefore;
    const double wall = wt::NowMs() - wallBefore;
    Say("idle engine at speed 10, started, %.1f s: CPU %.1f ms = %.3f %% of a core (GetProcessTimes)",
        wall / 1000, cpu, 100.0 * cpu / wall);
}

// Wine reports the working set of other processes, not their private bytes (run.sh adds RssAnon).
struct Memory {
    double workingSetMb = -1;
};

Memory MemoryOf(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    Memory memory;
    if (GetProcessMemoryInfo(process, &counters, sizeof(counters))) {
        memory.workingSetMb = counters.WorkingSetSize / 1048576.0;
    }
    return memory;
}

BOOL CALLBACK CloseThreadWindow(HWND window, LPARAM) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// Starts the empty window program with the arguments, compares the engine with it while both run, and
// gives run.sh time to do the same from the Linux side.
void CompareWithBaseline(HANDLE engineProcess, const wchar_t* arguments, const char* label, bool connect) {
    const std::wstring exe = wt::ExeFolder() + kEmptyWindowExe;
    std::optional<wt::StartedProgram> started = wt::StartProgram(exe, arguments);
    if (!started) {
        Say("memory: cannot start %ls", kEmptyWindowExe);
        return;
    }
    const UniqueKernelHandle& process = started->process;
    WaitForInputIdle(process.Get(), 5000);
    wt::PumpFor(1000);
    // Connected like the engine's clients, when the baseline serves a class.
    wt::ComPtr<IClassFactory> factory;
    if (connect) {
        const HRESULT hr = CoGetClassObject(velmora::bench::kIdleClass, CLSCTX_LOCAL_SERVER, nullptr,
                                            IID_PPV_ARGS(&factory));
        if (SUCCEEDED(hr)) factory->LockServer(TRUE);
        Say("baseline class object: 0x%08lX", static_cast<unsigned long>(hr));
        wt::PumpFor(500);
    }
    const Memory engine = MemoryOf(engineProcess);
    const Memory empty = MemoryOf(process.Get());
    Say("mark: memory %s", label);
    Say("memory against the %s (GetProcessMemoryInfo): engine working set %.2f MB, baseline %.2f MB, "
        "difference %.2f MB",
        label, engine.workingSetMb, empty.workingSetMb, engine.workingSetMb - empty.workingSetMb);
    wt::PumpFor(6000);  // run.sh finds both processes among all of Linux and samples them now
    if (factory) factory->LockServer(FALSE);
    factory.Reset();
    EnumThreadWindows(started->threadId, CloseThreadWindow, 0);
    if (WaitForSingleObject(process.Get(), 5000) != WAIT_OBJECT_0) TerminateProcess(process.Get(), 1);
}

// newFramesLabel: measure only new frame to closed, under that label; null for every other figure.
int Run(const char* newFramesLabel) {
    // No configuration manager in these figures.
    wt::WriteStoreText(schema::kSettingsKey, schema::kStartup, schema::kModeManual);
    wt::WriteStoreText(schema::kTopKey, schema::kLastUrl, kPopupUrl);
    Frame home(kHomeCaption);
    wt::EngineClient engine;
    HRESULT hr = engine.Connect(home.Handle(), wt::kToolbarClient);
    if (FAILED(hr)) {
        Say("cannot connect to the engine: 0x%08lX", static_cast<unsigned long>(hr));
        return 2;
    }
    UniqueKernelHandle process =
        wt::OpenProcessNamed(kEngineExe, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE);
    if (newFramesLabel != nullptr) {
        MeasureNewFrameLatency(engine, home.Handle(), newFramesLabel, kSpeed10Ms, kNewFrameSamples);
        MeasureNewFrameLatency(engine, home.Handle(), newFramesLabel, schema::kDefaultSpeedMs, kNewFrameSamples);
        engine.Release();
        if (process) WaitForSingleObject(process.Get(), 5000);
        return 0;
    }
    MeasureKillLatency(engine, "at speed 10", kSpeed10Ms, kSamplesAtSpeed10);
    MeasureKillLatency(engine, "at speed 6", kSpeed6Ms, kSamplesAtSpeed6);
    MeasureIdleCpu(engine, process.Get());
    CompareWithBaseline(process.Get(), L"", "empty window program", false);
    CompareWithBaseline(process.Get(), L"/com", "empty window program serving a COM class to this client",
                        true);
    engine.Release();
    const bool ended = process && WaitForSingleObject(process.Get(), 5000) == WAIT_OBJECT_0;
    Say("engine %s after the last release", ended ? "ended" : "still running");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* newFramesLabel = nullptr;
    if (argc == 3 && std::string(argv[1]) == "--new-frames") newFramesLabel = argv[2];
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    const int result = Run(newFramesLabel);
    CoUninitialize();
    return result;
}
