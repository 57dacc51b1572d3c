// Figures of the configuration manager under Wine; printed, never asserted.
//   cold start of Osprycon.exe to its hidden window with the tray icon (ConfigInstance(2) from no process),
//   ConfigInstance(1) on the running manager to a visible window,
//   from the engine's Killed to the first animation frame, beyond the 250 ms frame interval (in process),
//   RefreshLog over a log of 100,000 lines (in process).
#include "shared/win32/WinInclude.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Automation.h"
#include "config/win32/ConfigApplication.h"
#include "shared/win32/com/LateBound.h"
#include "shared/win32/com/TypeLibrary.h"
#include "Programs.h"

namespace {

using velmora::winetest::NowMs;
using velmora::winetest::PumpUntil;
using velmora::winetest::Variant;
namespace com = velmora::com;
namespace config = velmora::config;

// Sorts its own copy of the samples and takes the element at size/2 as the median, so an even
// count gives the upper middle value (n=4 reads index 2); an empty set prints "no samples"
// instead.
void Report(const char* what, std::vector<double> samples) {
    if (samples.empty()) {
        std::printf("%-58s no samples\n", what);
        return;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("%-58s median %8.1f ms   min %8.1f   max %8.1f   (n=%zu)\n", what,
                samples[samples.size() / 2], samples.front(), samples.back(), samples.size());
}

// True while any process named kManagerExe is listed.
bool ManagerRunning() {
    return !velmora::winetest::ProcessIdsNamed(velmora::winetest::kManagerExe).empty();
}

// Five rounds; any failure to create the control or to call ConfigInstance(2) ends the rounds
// early, and Report prints what was gathered so far.
void OutOfProcess() {
    std::vector<double> cold, show;
    for (int round = 0; round < 5; ++round) {
        // Waits up to 10 s for no manager process, so the creation below starts one from nothing.
        PumpUntil([] { return !ManagerRunning(); }, 10000);
        const double start = NowMs();
        HRESULT hr = S_OK;
        auto control = com::CreateByProgId(L"Osprycon.ConfigControl", CLSCTX_LOCAL_SERVER, &hr);
        if (!control) break;
        // 2 asks for the hidden window with its tray icon, 1 for a visible one.
        int32_t hide = 2, visible = 1;
        Variant configObject;
        if (FAILED(com::InvokeByName(control.Get(), L"ConfigInstance", DISPATCH_METHOD,
                                     {com::LongReference(&hide)}, configObject.Put(), nullptr))) {
            break;
        }
        // The cold figure spans both the server start inside CreateByProgId and the first
        // ConfigInstance.
        cold.push_back(NowMs() - start);
        const double before = NowMs();
        com::InvokeByName(control.Get(), L"ConfigInstance", DISPATCH_METHOD, {com::LongReference(&visible)},
                          nullptr, nullptr);
        show.push_back(NowMs() - before);
        // Ends the manager as its clients do, so the next round's wait can see it gone.
        com::InvokeByName(control.Get(), L"ReleaseConfig", DISPATCH_METHOD, {}, nullptr, nullptr);
    }
    Report("cold start to the hidden window with its tray icon", cold);
    Report("ConfigInstance(1) on the running manager, window visible", show);
}

// The engine as the window sees it: the benchmark raises Killed.
class QuietEngine : public config::EngineLink {
  public:
    // Reports status 1 and ignores every killer command; only the log path matters to the window.
    class Popup : public config::EnginePopup {
      public:
        explicit Popup(std::string log) : log_(std::move(log)) {}
        int32_t CurrentStatus() override { return 1; }
        void StartKiller() override {}
        void StopKiller() override {}
        void PauseKiller() override {}
        void Reset() override {}
        std::string LogFileName() override { return log_; }

      private:
        std::string log_;
    };
    // Keeps the sink so InProcess can raise Killed itself; events stays null until the window asks
    // for a popup, and then the Killed rounds are skipped.
    std::unique_ptr<config::EnginePopup> PopupInstance(velmora::WindowHandle, int32_t, int32_t,
                                                       config::EngineEvents& sink) override {
        events = &sink;
        return std::make_unique<Popup>(log);
    }
    void Release(velmora::WindowHandle, int32_t, int32_t) override {}
    config::EngineEvents* events = nullptr;
    std::string log = "C:\\velmora-bench\\BenchLog.log";
};

// Records when the icon changes.
class TimedIcon : public config::NotifyIconShell {
  public:
    // Only the first Modify after a reset is recorded; other actions and later changes are
    // ignored.
    bool Notify(config::NotifyAction action, const config::NotifyIconRecord&) override {
        if (action == config::NotifyAction::Modify && firstModify < 0) firstModify = NowMs();
        return true;
    }
    double firstModify = -1;
};

void InProcess() {
    QuietEngine engine;
    TimedIcon icon;
    {
        // Written before the app starts: 100,000 CRLF lines over 40 ad hosts, truncating any
        // earlier log.
        std::ofstream out(engine.log, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 100000; ++i)
            out << "http://ads" << (i % 40) << ".example/popup/" << i << ".html\r\n";
    }
    config::win32::ConfigApplication app(GetModuleHandleA(nullptr), com::LoadModuleTypeLibrary(),
                                         config::win32::ProcessEnd{}, &engine, &icon);
    app.ConfigInstance(2);
    config::SettingsWindow* window = app.Manager().Window();
    std::vector<double> latency, refresh;
    // Each round measures from Killed to the first icon change minus kAnimationInterval: a Modify
    // 262 ms after Killed at 250 ms records 12 ms. A round with no change in 2 s adds no sample.
    for (int round = 0; round < 10 && engine.events != nullptr; ++round) {
        icon.firstModify = -1;
        const double killed = NowMs();
        engine.events->Killed(1, "http://ads.example/");
        PumpUntil([&] { return icon.firstModify >= 0; }, 2000);
        if (icon.firstModify >= 0) latency.push_back(icon.firstModify - killed - config::kAnimationInterval);
        // Waits up to 3 s for the animation to end, so the next round's first Modify belongs to a
        // new animation.
        PumpUntil([&] { return !window->ShellIcon()->Animating(); }, 3000);
    }
    for (int round = 0; round < 5; ++round) {
        const double start = NowMs();
        // The click runs synchronously, so the elapsed time is the whole refresh with no messages
        // pumped.
        window->cmdRefreshLog_Click();
        refresh.push_back(NowMs() - start);
    }
    Report("Killed to the first animation frame, beyond its 250 ms", latency);
    Report("RefreshLog over 100,000 lines", refresh);
}

}  // namespace

int main() {
    if (FAILED(OleInitialize(nullptr))) return 2;
    OutOfProcess();
    InProcess();
    // Flushed by hand because the process ends through ExitProcess rather than by returning from
    // main.
    std::fflush(stdout);
    ExitProcess(0);
}
