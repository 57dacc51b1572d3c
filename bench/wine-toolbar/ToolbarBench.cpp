// Figures of the toolbar under Wine, printed; nothing is asserted. Start-up (SetSite, and the rest once
// the thread is idle) with the engine cold and warm, what one step of the engine link costs, what the
// toolbar adds to opening and closing a browser window, the document scan of a 326- and a 5,000-element
// page, the "Last_URL" write per navigation, and the host's private bytes for 1 and 20 toolbars.
#include "shared/win32/WinInclude.h"

#include <ole2.h>
#include <psapi.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "BrowserHost.h"

using Microsoft::WRL::ComPtr;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A site with a window only, so that SetSite loads and parents the toolbar window.
class WindowSite final : public IOleWindow {
  public:
    explicit WindowSite(HWND window) : window_(window) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow)) {
            *object = static_cast<IOleWindow*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetWindow(HWND* window) override {
        *window = window_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  private:
    HWND window_;
};

// Lets the thread's messages run for ms; returns how long the dispatch of the band window's own timer
// took (0 when it did not come): the rest of the band's start-up runs in it once the thread is idle.
double PumpTimingBandTimer(HWND band, DWORD ms) {
    double timed = 0;
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            const bool bands = message.message == WM_TIMER && message.hwnd == band && band != nullptr;
            const auto start = Clock::now();
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (bands) timed += Ms(start);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return timed;
}

struct StartUp {
    double setSite = 0;  // on the window's opening path
    double rest = 0;     // once the thread is idle: the controls, the search settings, the engine check
    double close = 0;    // CloseDW to the band's release: Release, and the thread's engine link let go
};

// One toolbar sited in a plain window, shown, left until idle and closed: the thread's only toolbar, as
// with a browser that gives each window a thread of its own.
StartUp SiteOnce(HWND parent) {
    CLSID clsid{};
    CLSIDFromProgID(L"Velmora.Bar", &clsid);
    ComPtr<IObjectWithSite> band;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&band)))) return {-1, -1, -1};
    WindowSite site(parent);
    StartUp figures;
    const auto start = Clock::now();
    band->SetSite(&site);
    figures.setSite = Ms(start);
    ComPtr<IDockingWindow> docking;
    band.As(&docking);
    HWND window = nullptr;
    docking->GetWindow(&window);
    docking->ShowDW(TRUE);
    figures.rest = PumpTimingBandTimer(window, 100);
    const auto closing = Clock::now();
    docking->CloseDW(0);
    band->SetSite(nullptr);
    docking.Reset();
    band.Reset();  // the thread's last toolbar: its engine link is let go here
    figures.close = Ms(closing);
    return figures;
}

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    // Wine leaves PrivateUsage at 0; the commit charge is the same figure there.
    return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

void SetStore(const wchar_t* key, const wchar_t* name, const wchar_t* value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value, static_cast<DWORD>((wcslen(value) + 1) * 2));
}

std::wstring WritePage(const std::wstring& folder, const std::wstring& name, int elements) {
    std::ofstream out{std::filesystem::path(folder + L"\\" + name)};
    out << "<html><head><title>Bench</title></head><body>";
    for (int i = 4; i < elements; ++i) out << "<img src=\"b.gif\" width=\"468\" height=\"60\">";
    out << "</body></html>";
    return name;
}

template <typename Step>
double AverageOf(int runs, Step step) {
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        step();
        total += Ms(start);
    }
    return total / runs;
}

// The steps of the engine link against the running engine, none of which registers a client: creating
// a controller by ProgID (what each operation did), getting the class object, creating a controller from
// a kept class object, and looking one member up by name.
void EngineLinkSteps() {
    constexpr int kRuns = 20;
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(L"Ospry.PopupController", &clsid))) return;
    const double byProgId = AverageOf(kRuns, [&] {
        CLSID found{};
        CLSIDFromProgID(L"Ospry.PopupController", &found);
        ComPtr<IDispatch> controller;
        CoCreateInstance(found, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&controller));
    });
    const double classObject = AverageOf(kRuns, [&] {
        ComPtr<IClassFactory> factory;
        CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, nullptr, IID_PPV_ARGS(&factory));
    });
    ComPtr<IClassFactory> factory;
    if (FAILED(CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, nullptr, IID_PPV_ARGS(&factory)))) return;
    const double fromFactory = AverageOf(kRuns, [&] {
        ComPtr<IDispatch> controller;
        factory->CreateInstance(nullptr, IID_PPV_ARGS(&controller));
    });
    ComPtr<IDispatch> controller;
    HRESULT lookUpResult = factory->CreateInstance(nullptr, IID_PPV_ARGS(&controller));
    const double lookUp = AverageOf(kRuns, [&] {
        DISPID id = 0;
        auto* name = const_cast<LPOLESTR>(L"PopupInstance");
        if (controller)
            lookUpResult = controller->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    });
    std::printf(
        "engine link steps, engine warm (average of %d): controller by ProgID %.2f ms, class object %.2f ms, "
        "controller from a kept class object %.2f ms, ",
        kRuns, byProgId, classObject, fromFactory);
    if (SUCCEEDED(lookUpResult)) {
        std::printf("one member id by name %.2f ms\n", lookUp);
    } else {
        std::printf("one member id by name not measured (0x%08lX)\n",
                    static_cast<unsigned long>(lookUpResult));
    }
}

// What the toolbar adds to a browser window on its page, engine warm: the user's window with its toolbar
// stays open meanwhile, as the engine ends with the last toolbar. Windows with and without the toolbar
// take turns, so that both see the same machine. Each window is painted, then closed either at once (the
// rest of the toolbar's start-up is still to come, so its engine check runs as it closes) or once the
// thread has been idle for a while (the rest has run: its time is taken too).
void OpenAndClose(const velmora::browser::HostOptions& options, const std::wstring& page) {
    constexpr int kCycles = 30;
    velmora::browser::HostOptions bare = options;
    bare.bandProgId.clear();
    velmora::browser::BrowserWindow* user = velmora::browser::OpenBrowser(options, page);
    double open[2] = {}, closeAtOnce[2] = {}, closeIdle[2] = {}, rest = 0;
    velmora::browser::BandTimings band{};
    for (int cycle = -2; cycle < kCycles; ++cycle) {  // two rounds to warm up
        for (int idle = 0; idle < 2; ++idle) {
            for (int withBand = 0; withBand < 2; ++withBand) {
                const auto start = Clock::now();
                velmora::browser::BrowserWindow* window =
                    velmora::browser::OpenBrowser(withBand ? options : bare, page);
                const double opened = Ms(start);
                if (window == nullptr) return;
                const velmora::browser::BandTimings timings = window->BandLoadTimings();
                // A window is painted before anyone can close it.
                RedrawWindow(window->Frame(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                const double restOfStartUp = idle ? PumpTimingBandTimer(window->BandWindow(), 100) : 0;
                const auto closing = Clock::now();
                window->Close();
                velmora::browser::PumpBrowserFor(0);
                const double closed = Ms(closing);
                if (cycle < 0) continue;
                open[withBand] += opened / (2 * kCycles);
                (idle ? closeIdle : closeAtOnce)[withBand] += closed / kCycles;
                if (withBand) {
                    rest += restOfStartUp / kCycles;
                    band.create += timings.create / (2 * kCycles);
                    band.setSite += timings.setSite / (2 * kCycles);
                    band.show += timings.show / (2 * kCycles);
                }
            }
        }
    }
    if (user != nullptr) user->Close();
    std::printf(
        "browser window on its page, engine warm (average of %d): open %.1f ms with the toolbar, %.1f ms "
        "without (toolbar %+.1f ms: creation %.1f, SetSite %.1f, GetBandInfo to ShowDW %.1f)\n",
        2 * kCycles, open[1], open[0], open[1] - open[0], band.create, band.setSite, band.show);
    std::printf(
        "  closed as soon as painted (average of %d): %.1f ms with, %.1f ms without (toolbar %+.1f ms, its engine check "
        "included)\n",
        kCycles, closeAtOnce[1], closeAtOnce[0], closeAtOnce[1] - closeAtOnce[0]);
    std::printf(
        "  closed after the thread was idle (average of %d): %.1f ms with, %.1f ms without (toolbar %+.1f "
        "ms); the rest of the start-up, run while idle: %.1f ms\n",
        kCycles, closeIdle[1], closeIdle[0], closeIdle[1] - closeIdle[0], rest);
}

// The page loaded runs times; the average time the band took over its DocumentComplete.
double AverageScan(velmora::browser::BrowserWindow& window, const std::wstring& page, int runs) {
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        window.NavigateAndWait(page, 20000);
        total += window.DocumentCompleteMs();
    }
    return total / runs;
}

}  // namespace

int main() {
    if (FAILED(OleInitialize(nullptr))) return 2;
    SetStore(L"Software\\Velmora\\Settings", L"Startup", L"Manual");
    SetStore(L"Software\\Velmora\\Banners", L"1Use", L"True");
    SetStore(L"Software\\Velmora\\Banners", L"1Width", L"1");
    SetStore(L"Software\\Velmora\\Banners", L"1Height", L"1");

    HWND parent =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 40, nullptr, nullptr, nullptr, nullptr);
    const StartUp cold = SiteOnce(parent);
    // The engine stays up while this process holds a reference of its own.
    CLSID engineClass{};
    ComPtr<IDispatch> engine;
    if (SUCCEEDED(CLSIDFromProgID(L"Ospry.PopupController", &engineClass))) {
        CoCreateInstance(engineClass, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&engine));
    }
    constexpr int kWarmRuns = 10;
    StartUp warm;
    for (int i = 0; i < kWarmRuns; ++i) {
        const StartUp once = SiteOnce(parent);
        warm.setSite += once.setSite / kWarmRuns;
        warm.rest += once.rest / kWarmRuns;
        warm.close += once.close / kWarmRuns;
    }
    std::printf(
        "a thread's only toolbar: SetSite %.1f ms engine cold, %.1f ms warm; the rest of the start-up, once "
        "the thread is idle (controls, search settings, engine check): %.1f ms cold, %.1f ms warm; closing "
        "(CloseDW to the band's release) %.1f ms cold, %.1f ms warm (average of %d)\n",
        cold.setSite, warm.setSite, cold.rest, warm.rest, cold.close, warm.close, kWarmRuns);
    DestroyWindow(parent);
    EngineLinkSteps();

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"velmora-bench-pages";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring small = WritePage(folder, L"p326.htm", 326);
    const std::wstring large = WritePage(folder, L"p5000.htm", 5000);
    velmora::browser::HostOptions options;
    options.pagesFolder = folder;
    SetStore(L"Software\\Velmora\\Settings", L"chkStopAds", L"True");
    OpenAndClose(options, WritePage(folder, L"p30.htm", 30));
    for (const auto& [page, count] : {std::pair{small, 326}, std::pair{large, 5000}}) {
        // Each window is left until idle first, so that the rest of the toolbar's start-up is not timed
        // as part of a scan.
        SetStore(L"Software\\Velmora\\Settings", L"chkStopAds", L"False");
        auto* off = velmora::browser::OpenBrowser(options, L"");
        velmora::browser::PumpBrowserFor(100);
        const double without = AverageScan(*off, page, 10);
        off->Close();
        SetStore(L"Software\\Velmora\\Settings", L"chkStopAds", L"True");
        auto* on = velmora::browser::OpenBrowser(options, L"");
        velmora::browser::PumpBrowserFor(100);
        const double with = AverageScan(*on, page, 10);
        on->Close();
        std::printf(
            "document scan, %d elements: %.2f ms (DocumentComplete %.2f ms with hiding, %.2f ms without; "
            "average of 10)\n",
            count, with - without, with, without);
    }

    SetStore(L"Software\\Velmora\\Settings", L"chkStopAds", L"False");
    auto* window = velmora::browser::OpenBrowser(options, L"");
    const int navigations = 200;
    auto start = Clock::now();
    for (int i = 0; i < navigations; ++i) window->Navigate(L"javascript:void(" + std::to_wstring(i) + L")");
    const double withBand = Ms(start) / navigations;
    window->Close();
    velmora::browser::HostOptions noBand = options;
    noBand.bandProgId.clear();
    window = velmora::browser::OpenBrowser(noBand, L"");
    start = Clock::now();
    for (int i = 0; i < navigations; ++i) window->Navigate(L"javascript:void(" + std::to_wstring(i) + L")");
    const double withoutBand = Ms(start) / navigations;
    window->Close();
    std::printf("\"Last_URL\" write per navigation: %.3f ms (%.3f ms with the band, %.3f ms without)\n",
                withBand - withoutBand, withBand, withoutBand);

    velmora::browser::PumpBrowserFor(200);
    const SIZE_T before = PrivateBytes();
    std::vector<velmora::browser::BrowserWindow*> windows;
    windows.push_back(velmora::browser::OpenBrowser(options, L""));
    velmora::browser::PumpBrowserFor(200);
    const SIZE_T one = PrivateBytes();
    for (int i = 1; i < 20; ++i) windows.push_back(velmora::browser::OpenBrowser(options, L""));
    velmora::browser::PumpBrowserFor(200);
    const SIZE_T twenty = PrivateBytes();
    std::printf(
        "private bytes: %.1f MB before, %.1f MB with 1 browser window and toolbar, %.1f MB with 20; "
        "%.0f KB per additional window with its toolbar\n",
        before / 1048576.0, one / 1048576.0, twenty / 1048576.0,
        (static_cast<double>(twenty) - static_cast<double>(one)) / 19.0 / 1024.0);
    for (auto* w : windows) w->Close();
    velmora::browser::PumpBrowserFor(200);
    // Without the band: what the host's own window costs.
    const SIZE_T bare = PrivateBytes();
    windows.clear();
    for (int i = 0; i < 20; ++i) windows.push_back(velmora::browser::OpenBrowser(noBand, L""));
    velmora::browser::PumpBrowserFor(200);
    std::printf("for comparison, 20 windows without a toolbar: %.0f KB per window\n",
                (static_cast<double>(PrivateBytes()) - static_cast<double>(bare)) / 20.0 / 1024.0);
    for (auto* w : windows) w->Close();
    engine.Reset();
    OleUninitialize();
    return 0;
}
