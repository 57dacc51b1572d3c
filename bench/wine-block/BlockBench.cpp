// Popups blocked at open against the watcher alone, side by side in one run, printed; nothing is asserted.
// The real toolbar in the demonstration browser with the real engine, started, at its first-run tick. A
// page opens popups by script, round after round: once in a browser that announces them through NewWindow2
// only (the engine's watcher is all there is), once in one that fires NewWindow3 as well (the toolbar asks
// the engine before the window exists). For each: windows created, and how long each was on the screen.
#include "shared/win32/WinInclude.h"

#include <ole2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BrowserHost.h"
#include "StoreText.h"
#include "shared/Schema.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace schema = velmora::schema;
namespace browser = velmora::browser;

constexpr int kRounds = 5;
constexpr int kPopupsPerPage = 10;
constexpr DWORD kRoundTimeoutMs = 20000;
constexpr wchar_t kAdSite[] = L"http://ads.bench.example/";

double NowMs() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// Every frame with the time it appeared and went; the asks with their answers. From any browser thread.
struct Ledger {
    std::mutex mutex;
    std::map<HWND, std::pair<double, double>> frames;  // opened, closed (0 while open)
    std::vector<HWND> order;
    int asked = 0, created = 0;
    double lastAskMs = 0;

    void Frame(HWND frame, bool opened) {
        std::lock_guard lock(mutex);
        if (opened) {
            frames[frame] = {NowMs(), 0};
            order.push_back(frame);
        } else if (frames.count(frame) != 0) {
            frames[frame].second = NowMs();
        }
    }
    void Ask(bool wasCreated) {
        std::lock_guard lock(mutex);
        ++asked;
        created += wasCreated;
        lastAskMs = NowMs();
    }
    int OpenPopups(HWND main) {
        std::lock_guard lock(mutex);
        int open = 0;
        for (const auto& [frame, times] : frames) open += frame != main && times.second == 0;
        return open;
    }
};

struct Result {
    const char* name = "";
    int asked = 0, created = 0, stillOpen = 0;
    std::vector<double> visibleMs;
    std::vector<double> decidedMs;  // navigation to the page until every popup of it is decided
    std::vector<double> roundMs;    // navigation to the page until every popup of it is decided and gone
};

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

std::wstring WritePages() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::filesystem::path folder = std::filesystem::path(temp) / L"velmora-block-bench";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string opener = "<html><head><title>Offers</title></head><body><h1>Offers</h1>";
    for (int i = 0; i < kPopupsPerPage; ++i) {
        opener += i % 2 == 0 ? "<script>" : "<script data-thread=\"own\">";
        opener += "window.open(\"http://ads.bench.example/ad.htm?" + std::to_string(i) + "\")</script>";
    }
    opener += "</body></html>\n";
    std::ofstream(folder / L"open.htm", std::ios::binary) << opener;
    std::ofstream(folder / L"ad.htm", std::ios::binary)
        << "<html><head><title>Special Offer</title></head><body><h1>Special offer</h1></body></html>\n";
    return folder.wstring() + L"\\";
}

Result RunMode(const char* name, bool newWindow3, const std::wstring& pages) {
    Result result;
    result.name = name;
    Ledger ledger;
    browser::HostOptions options;
    options.pagesFolder = pages;
    options.fireNewWindow3 = newWindow3;
    options.frameObserver = [&ledger](HWND frame, const std::wstring&, bool opened) {
        ledger.Frame(frame, opened);
    };
    options.popupObserver = [&ledger](const std::wstring&, bool created) { ledger.Ask(created); };
    browser::BrowserWindow* window = browser::OpenBrowser(options, std::wstring(kAdSite) + L"home.htm");
    if (window == nullptr) {
        std::printf("%s: the browser window did not open\n", name);
        return result;
    }
    const HWND main = window->Frame();
    browser::PumpBrowserFor(1500);  // the toolbar has started the engine
    for (int round = 0; round < kRounds; ++round) {
        const int askedBefore = ledger.asked;
        const double start = NowMs();
        window->Navigate(std::wstring(kAdSite) + L"open.htm");
        browser::PumpBrowserUntil(
            [&] { return ledger.asked - askedBefore >= kPopupsPerPage && ledger.OpenPopups(main) == 0; },
            kRoundTimeoutMs);
        result.roundMs.push_back(NowMs() - start);
        {
            std::lock_guard lock(ledger.mutex);
            result.decidedMs.push_back(ledger.lastAskMs - start);
        }
        browser::PumpBrowserFor(300);
    }
    {
        std::lock_guard lock(ledger.mutex);
        result.asked = ledger.asked;
        result.created = ledger.created;
        for (const auto& [frame, times] : ledger.frames) {
            if (frame == main) continue;
            if (times.second == 0) {
                ++result.stillOpen;
            } else {
                result.visibleMs.push_back(times.second - times.first);
            }
        }
    }
    browser::CloseAllBrowsers(kRoundTimeoutMs);
    browser::PumpBrowserFor(2000);  // the engine ends with the last toolbar
    return result;
}

void Print(const Result& r) {
    std::printf("  %-56s %5d %8d %5d   %7.0f %7.0f %7.0f   %8.0f %8.0f\n", r.name, r.asked, r.created,
                r.stillOpen, Percentile(r.visibleMs, 0.5), Percentile(r.visibleMs, 0.95),
                Percentile(r.visibleMs, 1.0), Percentile(r.decidedMs, 0.5), Percentile(r.roundMs, 0.5));
}

}  // namespace

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    using velmora::winetest::WriteStoreText;
    WriteStoreText(schema::kSettingsKey, schema::kChkStopPop, "True");
    WriteStoreText(schema::kSettingsKey, schema::kStartup, schema::kModeManual);
    WriteStoreText(schema::kSettingsKey, schema::kTxtSpeed, std::to_string(schema::kDefaultSpeedMs));
    const std::wstring pages = WritePages();
    std::printf(
        "popups blocked at open against the watcher alone: %d rounds of a page opening %d popups by script\n"
        "(half on the page's thread, half on threads of their own); the engine started, its tick %d ms\n\n",
        kRounds, kPopupsPerPage, schema::kDefaultSpeedMs);
    const Result watcher = RunMode("watcher alone (browser fires NewWindow2 only)", false, pages);
    const Result block = RunMode("block at open (NewWindow3: the toolbar asks the engine)", true, pages);
    std::printf("  %-56s %5s %8s %5s   %7s %7s %7s   %8s %8s\n", "", "asked", "created", "left", "visible",
                "", "", "decided", "gone");
    std::printf("  %-56s %5s %8s %5s   %7s %7s %7s   %8s %8s\n", "", "", "windows", "open", "median", "95th",
                "max", "median", "median");
    Print(watcher);
    Print(block);
    std::printf(
        "\n(visible: a popup window's life from its frame's creation to its destruction; decided: from the\n"
        "navigation to the opener page until its last popup was created or cancelled; gone: until every popup\n"
        "of the page was decided and no window of them was left; all in ms, per page of %d popups)\n",
        kPopupsPerPage);
    CoUninitialize();
    return 0;
}
