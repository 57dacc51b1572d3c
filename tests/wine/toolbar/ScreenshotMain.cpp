// Shows the demonstration browser with the toolbar and its configuration menu open, for a screenshot:
// once the menu is on screen it creates the file named by its first argument, and it closes the menu
// and ends when the file named by its second argument appears (or after 30 seconds). With a third
// argument "blocked" it first opens a page whose two windows the engine blocks, and shows the menu of the
// blocked windows with the first one's commands. It is DPI-aware, as Internet Explorer is from version 8.
#include "shared/win32/WinInclude.h"

#include <commctrl.h>
#include <ole2.h>

#include <string>

#include "BrowserHost.h"

namespace {

std::wstring g_ready;
std::wstring g_done;
int g_ticks = 0;
bool g_openFirstSubmenu = false;

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CALLBACK WatchMenu(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu != nullptr && IsWindowVisible(menu) && g_openFirstSubmenu) {
        g_openFirstSubmenu = false;
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RIGHT, 0);
        return;
    }
    if (menu != nullptr && IsWindowVisible(menu) && !Exists(g_ready)) {
        HANDLE file = CreateFileW(g_ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    if (menu != nullptr && (Exists(g_done) || g_ticks > 300)) PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    g_ready = argv[1];
    g_done = argv[2];
    const bool blocked = argc > 3 && std::wstring(argv[3]) == L"blocked";
    SetProcessDPIAware();
    if (FAILED(OleInitialize(nullptr))) return 2;
    // The window takes the same share of a screen made larger for a higher DPI.
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    velmora::browser::HostOptions options;
    options.left = MulDiv(20, dpi, 96);
    options.top = MulDiv(20, dpi, 96);
    options.width = MulDiv(760, dpi, 96);
    options.height = MulDiv(460, dpi, 96);
    velmora::browser::BrowserWindow* window = velmora::browser::OpenBrowser(options, L"index.htm");
    if (window == nullptr || window->BandWindow() == nullptr) return 3;
    velmora::browser::PumpBrowserFor(1500);
    if (blocked) {
        window->NavigateAndWait(L"popups.htm");
        velmora::browser::PumpBrowserFor(1500);
        g_openFirstSubmenu = true;
    }
    HWND band = window->BandWindow();
    HWND toolbar = FindWindowExW(band, nullptr, TOOLBARCLASSNAMEW, nullptr);
    SetForegroundWindow(window->Frame());
    SetTimer(nullptr, 0, 100, WatchMenu);
    NMTOOLBARW notify{};
    notify.hdr.hwndFrom = toolbar;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(toolbar));
    notify.hdr.code = TBN_DROPDOWN;
    notify.iItem = blocked ? 105 : 101;  // the blocked windows' button, or the configuration button
    SendMessageW(band, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
    velmora::browser::CloseAllBrowsers(5000);
    OleUninitialize();
    return 0;
}
