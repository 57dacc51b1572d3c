// One watcher tick over real windows under Wine, against the bare walk it is built on: the top-level windows
// in z-order with their class names, no more. Prints figures; never fails on speed.
#include "shared/win32/WinInclude.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ProcessWatcher.h"
#include "engine/win32/adapters/Win32FileSystem.h"
#include "engine/win32/adapters/Win32MessagePump.h"
#include "engine/win32/adapters/Win32WindowSystem.h"
#include "shared/win32/Handles.h"
#include "shared/win32/Win32RegistryStore.h"

namespace {

using namespace velmora;

// With 1000 windows and a frame at every index divisible by 100 (0, 100, …, 900), exactly 10
// windows are of class IEFrame.
constexpr int kWindows = 1000;
constexpr int kFrameEvery = 100;  // one browser frame in a hundred windows
constexpr int kOtherClasses = 9;

class CountingBox : public MessageBox {
  public:
    void Show(const std::string& text, const std::string&) override {
        ++shown;
        std::fprintf(stderr, "message box: %s\n", text.c_str());
    }
    int shown = 0;
};

// The tick difference is scaled to microseconds: 500 ticks at a frequency of 10,000,000 gives 500
// × 1e6 / 1e7 = 50 us.
double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

// Sorts its own copy; an odd count takes the middle sample, an even count the mean of the two
// middle ones: {3, 1, 2, 4} sorts to {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// The walk a hand-written watcher would do: nothing but the calls it cannot avoid.
int BareWalk() {
    // Walks every top-level window from the top of the z-order and counts those whose class name
    // is exactly IEFrame; names are read into 256 bytes.
    int frames = 0;
    char name[256];
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetClassNameA(w, name, sizeof name) > 0 && std::strcmp(name, "IEFrame") == 0) ++frames;
    }
    return frames;
}

void RegisterClassNamed(const std::string& name) {
    // The result of RegisterClassA is not checked here; a class that failed to register shows up
    // as the CreateWindowExA failure below, which exits with 2.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name.c_str();
    RegisterClassA(&wc);
}

}  // namespace

int main(int argc, char** argv) {
    // The first argument sets the repetitions, at least 1; with no argument it is 300, and a
    // non-number reads as 0 and so becomes 1.
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    std::vector<std::string> classes{"IEFrame"};
    for (int i = 0; i < kOtherClasses; ++i) classes.push_back("VelmoraBenchClass" + std::to_string(i));
    for (const std::string& name : classes) RegisterClassNamed(name);

    std::vector<win32::UniqueHwnd> windows;
    int frames = 0;
    for (int i = 0; i < kWindows; ++i) {
        bool frame = i % kFrameEvery == 0;
        // Other windows cycle through the nine bench classes: i = 1 takes classes[2], i = 9 takes
        // classes[1].
        const std::string& cls = frame ? classes[0] : classes[1 + i % kOtherClasses];
        windows.emplace_back(CreateWindowExA(
            0, cls.c_str(), frame ? "Page - Microsoft Internet Explorer" : "other", WS_OVERLAPPEDWINDOW, 0, 0,
            100, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
        if (!windows.back()) {
            std::fprintf(stderr, "CreateWindowExA failed at %d: %lu\n", i, GetLastError());
            return 2;
        }
        frames += frame;
    }

    // The tick reads the browser's last address each time, as it does in the engine.
    const char url[] = "http://www.example.com/";
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                    nullptr);
    // sizeof url counts the terminating null, which a REG_SZ value carries.
    RegSetValueExA(key, "Last_URL", 0, REG_SZ, reinterpret_cast<const BYTE*>(url), sizeof url);
    RegCloseKey(key);

    engine::win32::Win32WindowSystem windowSystem;
    win32::Win32RegistryStore store;
    engine::win32::Win32FileSystem files;
    CountingBox box;
    engine::win32::Win32MessagePump pump;
    int kills = 0;
    // Each window the watcher would kill bumps kills, and any kill makes the run exit with 1.
    engine::ProcessWatcher watcher({windowSystem, store, files, box, pump},
                                   [&](WindowHandle, const std::string&) { ++kills; });
    watcher.LoadExcludeList();
    watcher.RefreshKnownList();  // every frame known: the tick walks, reads and decides, and closes nothing

    int totalTopLevel = 0;
    // Counts every top-level window on the desktop, not only the bench's, so it can exceed 1000.
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) ++totalTopLevel;
    int seenFrames = BareWalk();
    // With no known list the count shows as 0.
    size_t knownFrames = watcher.KnownList() ? watcher.KnownList()->Count() : 0;

    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    // Warm-up, then interleaved samples so that drift in the machine's load hits both alike.
    for (int i = 0; i < 10; ++i) {
        BareWalk();
        watcher.m_oTmrProcessWatcher_TimerFired(1);
    }
    std::vector<double> bare, tick, walk;
    for (int i = 0; i < repetitions; ++i) {
        QueryPerformanceCounter(&t0);
        // volatile keeps the walk's result from being discarded, so the call stays inside the
        // timed span.
        volatile int n = BareWalk();
        (void)n;
        QueryPerformanceCounter(&t1);
        bare.push_back(Microseconds(t0, t1, frequency));

        QueryPerformanceCounter(&t0);
        watcher.m_oTmrProcessWatcher_TimerFired(1);
        QueryPerformanceCounter(&t1);
        tick.push_back(Microseconds(t0, t1, frequency));

        QueryPerformanceCounter(&t0);
        // The browser list alone, timed apart from the tick to show what the tick adds beyond it.
        auto list = watcher.GetRunningBrowserList();
        QueryPerformanceCounter(&t1);
        walk.push_back(Microseconds(t0, t1, frequency));
    }

    double bareMedian = Median(bare), tickMedian = Median(tick), walkMedian = Median(walk);
    std::printf("windows created        %d (%d of class IEFrame); top-level windows in the walk: %d\n",
                kWindows, frames, totalTopLevel);
    std::printf("frames seen / known    %d / %zu\n", seenFrames, knownFrames);
    std::printf("repetitions            %d\n", repetitions);
    std::printf("bare walk median       %.1f us\n", bareMedian);
    std::printf("browser list median    %.1f us  (%.3f x bare)\n", walkMedian, walkMedian / bareMedian);
    std::printf("watcher tick median    %.1f us  (%.3f x bare; target <= 1.2)\n", tickMedian,
                tickMedian / bareMedian);
    std::printf("kills %d, message boxes %d\n", kills, box.shown);

    // Removes the whole Software\Velmora tree, the Last_URL written above included.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora");
    // Only kills and message boxes decide the exit code; the timings are printed and never fail
    // the run.
    return kills == 0 && box.shown == 0 ? 0 : 1;
}
