// DemoBrowser.exe: the demonstration browser. Opens a browser window on a page (with its toolbar band),
// opens popups on threads of their own when asked, and ends when its windows are closed or its time is up.
#include "shared/win32/WinInclude.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BrowserHost.h"
#include "CommandLine.h"

namespace velmora::browser {

namespace {

class EventLog {
  public:
    explicit EventLog(const std::wstring& path) {
        if (!path.empty()) file_ = _wfopen(path.c_str(), L"a");
    }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    ~EventLog() {
        if (file_) std::fclose(file_);
    }
    void Write(const std::wstring& line) {
        if (file_ == nullptr) return;
        std::fprintf(file_, "%8.3f %ls\n", (GetTickCount64() - start_) / 1000.0, line.c_str());
        std::fflush(file_);
    }

  private:
    std::FILE* file_ = nullptr;
    ULONGLONG start_ = GetTickCount64();
};

std::wstring Caption(HWND frame) {
    wchar_t text[256] = L"";
    GetWindowTextW(frame, text, 256);
    return text;
}

std::wstring Hex(const void* value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"0x%p", value);
    return text;
}

// Reports the frames that opened or closed since the last look.
void TrackFrames(std::vector<HWND>& known, EventLog& log) {
    const std::vector<HWND> now = BrowserFrames();
    for (HWND frame : now) {
        if (std::find(known.begin(), known.end(), frame) == known.end()) {
            log.Write(L"opened  " + Hex(frame) + L" \"" + Caption(frame) + L"\"");
        }
    }
    for (HWND frame : known) {
        if (std::find(now.begin(), now.end(), frame) == now.end()) log.Write(L"closed  " + Hex(frame));
    }
    known = now;
}

void LetMessagesRun(DWORD milliseconds) {
    const ULONGLONG until = GetTickCount64() + milliseconds;
    PumpBrowserUntil([&] { return GetTickCount64() >= until; }, milliseconds);
}

// What the band did to the page: every element that is hidden, or collapsed to no width.
void ReportHidden(BrowserWindow& window, EventLog& log) {
    LetMessagesRun(500);
    for (const ElementView& element : window.Elements()) {
        if (element.visibility == L"hidden" || element.width == L"0") {
            log.Write(L"hidden  " + element.tagName + L" " + element.width + L" x " + element.height + L" " +
                      element.text);
        }
    }
}

// A named procedure: a lambda converts to a function pointer of the default calling convention, which on
// x86 is not the system's.
BOOL CALLBACK FindComboBox(HWND child, LPARAM found) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (_wcsicmp(name, L"ComboBox") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// Types text into the band's search box as a person would, presses Enter and reports where it went.
void Search(BrowserWindow& window, const std::wstring& text, EventLog& log) {
    // A band makes its search box once the browser is idle: a person waits until it is there.
    HWND combo = nullptr;
    PumpBrowserUntil(
        [&] {
            EnumChildWindows(window.BandWindow(), FindComboBox, reinterpret_cast<LPARAM>(&combo));
            return combo != nullptr;
        },
        5000);
    HWND edit = combo != nullptr ? FindWindowExW(combo, nullptr, L"Edit", nullptr) : nullptr;
    if (edit == nullptr) {
        log.Write(L"search: the band has no search box");
        return;
    }
    SetFocus(edit);
    for (wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    LetMessagesRun(1500);
    log.Write(L"search \"" + text + L"\" went to " + window.LocationUrl());
}

int Run(const DemoOptions& options) {
    EventLog log(options.logFile);
    const std::wstring first = options.url.empty() ? L"index.htm" : options.url;
    HostOptions host = options.host;
    // Windows asked for by a page, on the asking window's thread: created, or cancelled by the toolbar.
    host.popupObserver = [&log](const std::wstring& url, bool created) {
        log.Write((created ? L"asked   " : L"cancel  ") + url +
                  (created ? L"" : L" (cancelled before it opened)"));
    };
    BrowserWindow* window = OpenBrowser(host, first);
    if (window == nullptr) {
        log.Write(L"cannot open a browser window");
        return 1;
    }
    log.Write(L"browser " + Hex(window->Frame()) + L" at " + window->LocationUrl() + L"; status \"" +
              window->StatusText() + L"\"");
    if (options.reportHidden) ReportHidden(*window, log);
    if (!options.search.empty()) Search(*window, options.search, log);
    std::vector<HWND> known;
    TrackFrames(known, log);
    const ULONGLONG start = GetTickCount64();
    const ULONGLONG quitAt =
        options.keepOpen || options.quitAfterSeconds == 0 ? 0 : start + options.quitAfterSeconds * 1000ULL;
    int opened = 0;
    for (;;) {
        const ULONGLONG nextPopup =
            opened < options.popups ? start + options.popupDelayMs * (opened + 1ULL) : 0;
        PumpBrowserUntil(
            [&] {
                const ULONGLONG now = GetTickCount64();
                return BrowserFrames().empty() || (nextPopup && now >= nextPopup) ||
                       (quitAt && now >= quitAt);
            },
            200);
        TrackFrames(known, log);
        const ULONGLONG now = GetTickCount64();
        if (BrowserFrames().empty()) break;
        if (quitAt && now >= quitAt) {
            log.Write(L"time is up: closing every window");
            CloseAllBrowsers(10000);
            TrackFrames(known, log);
            break;
        }
        if (nextPopup && now >= nextPopup) {
            ++opened;
            const HWND popup = OpenBrowserOnThread(host, options.popupUrl);
            log.Write(L"popup " + std::to_wstring(opened) + L" on its own thread: " + Hex(popup));
            TrackFrames(known, log);
        }
    }
    // Browser threads end a moment after their last window.
    CloseAllBrowsers(5000);
    log.Write(L"done");
    return 0;
}

}  // namespace

}  // namespace velmora::browser

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 1; argv != nullptr && i < count; ++i) arguments.emplace_back(argv[i]);
    LocalFree(argv);
    const auto options = velmora::browser::ParseCommandLine(arguments);
    if (!options) {
        std::fwprintf(stderr, L"usage: %ls\n", velmora::browser::kUsage);
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    const int result = velmora::browser::Run(*options);
    CoUninitialize();
    return result;
}
