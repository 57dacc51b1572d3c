/*
 * Implements the suite's helpers around a browser window's band. OpenMenu and DriveMenu share a
 * MenuDriver through g_driver: OpenMenu points it at a local, starts a 50 ms thread timer and
 * sends TBN_DROPDOWN to the band, whose handler runs the menu's modal loop; the timer fires inside
 * that loop, records the menu, posts the keys and arms EndMenuLeftOpen, and when the send returns
 * OpenMenu kills that timer and clears g_driver. CountMessageBoxes runs a second thread beside the
 * action, and WaitFor and the key helpers let messages run through the browser's loop.
 */
#include "ToolbarHarness.h"

#include <filesystem>
#include <fstream>

#include "StoreText.h"

namespace velmora::toolbartest {
namespace {

// State of one OpenMenu call; it lives on OpenMenu's stack, so g_driver points at it only while
// the drop-down send runs.
struct MenuDriver {
    MenuSeen seen;
    std::vector<UINT> keys;
    HWND owner = nullptr;
    int ticks = 0;
    UINT_PTR endTimer = 0;
};
MenuDriver* g_driver = nullptr;

// One-shot: it kills its own timer first, then ends whatever popup menu is still open so the modal
// loop returns.
void CALLBACK EndMenuLeftOpen(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (FindWindowW(L"#32768", nullptr) != nullptr) EndMenu();
}

void CALLBACK DriveMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    MenuDriver& driver = *g_driver;
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    // Ticks count only while no visible menu is found; after 100 of them (about 5 s at 50 ms) the
    // driver gives up waiting and stops its timer, leaving seen.opened false if no menu window
    // exists.
    if ((menuWindow == nullptr || !IsWindowVisible(menuWindow)) && ++driver.ticks < 100) return;
    KillTimer(nullptr, timer);
    if (menuWindow == nullptr) return;
    // MN_GETHMENU asks the popup menu window for the menu it shows.
    auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    driver.seen.opened = menu != nullptr;
    for (int i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        // MIIM_CHECKMARKS fills hbmpChecked and hbmpUnchecked; cch of 127 keeps room for the
        // terminating null in the 128-character buffer.
        info.fMask = MIIM_CHECKMARKS | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 127;
        GetMenuItemInfoW(menu, i, TRUE, &info);
        driver.seen.texts.push_back(text);
        driver.seen.marked.push_back(info.hbmpChecked != nullptr || info.hbmpUnchecked != nullptr);
        std::vector<std::wstring> subTexts;
        // GetSubMenu gives null for an entry without a submenu, which pushes an empty list, so
        // submenus stays aligned with texts by index.
        HMENU sub = GetSubMenu(menu, i);
        for (int j = 0; sub != nullptr && j < GetMenuItemCount(sub); ++j) {
            wchar_t subText[128] = {};
            GetMenuStringW(sub, j, subText, 127, MF_BYPOSITION);
            subTexts.push_back(subText);
        }
        driver.seen.submenus.push_back(subTexts);
    }
    // The menu's loop reads the keys of the thread's queue.
    for (UINT key : driver.keys) PostMessageW(menuWindow, WM_KEYDOWN, key, 0);
    // With no keys, Escape cancels the menu and nothing is chosen.
    if (driver.keys.empty()) PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    // Keys that chose nothing (a submenu left open) must not leave the test waiting in the menu's loop.
    driver.endTimer = SetTimer(nullptr, 0, 3000, EndMenuLeftOpen);
}

// GetTempPathW's result ends with a backslash, so WritePages appends the folder name directly.
std::wstring TempFolder() {
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    return path;
}

std::wstring StandinLogPath() {
    return L"C:\\velmora-tests\\OspryconStandin.log";
}

}  // namespace

// Returns with only band set (or nothing) if the band or its combo box never appears within
// WaitFor's default 5 s.
BandControls ControlsOf(browser::BrowserWindow& window) {
    BandControls controls;
    controls.band = window.BandWindow();
    if (controls.band == nullptr) return controls;
    // The band makes its controls once the browser is idle after showing the window.
    WaitFor([&] { return FindWindowExW(controls.band, nullptr, WC_COMBOBOXW, nullptr) != nullptr; });
    controls.toolbar = FindWindowExW(controls.band, nullptr, TOOLBARCLASSNAMEW, nullptr);
    controls.combo = FindWindowExW(controls.band, nullptr, WC_COMBOBOXW, nullptr);
    if (controls.combo != nullptr) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        if (GetComboBoxInfo(controls.combo, &info)) controls.edit = info.hwndItem;
    }
    return controls;
}

bool PauseEnabled(const BandControls& controls) {
    return SendMessageW(controls.toolbar, TB_ISBUTTONENABLED, kIdPause, 0) != 0;
}

// Asks the band as the tooltip control would: no sender window, the button's identifier as idFrom;
// an empty string when the band leaves lpszText null.
std::wstring Tooltip(const BandControls& controls, int buttonId) {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = nullptr;
    info.hdr.idFrom = static_cast<UINT_PTR>(buttonId);
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(controls.band, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return info.lpszText != nullptr ? info.lpszText : L"";
}

std::wstring ButtonText(const BandControls& controls, int buttonId) {
    return winetest::ToolbarButtonText(controls.toolbar, buttonId);
}

bool ButtonShown(const BandControls& controls, int buttonId) {
    return SendMessageW(controls.toolbar, TB_ISBUTTONHIDDEN, buttonId, 0) == 0;
}

void ClickButton(const BandControls& controls, int buttonId) {
    SendMessageW(controls.band, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(controls.toolbar));
}

// The root frame is brought to the front first so the menu receives the posted keys; g_driver is
// set before the timer can fire.
MenuSeen OpenMenu(const BandControls& controls, int buttonId, const std::vector<UINT>& keys) {
    MenuDriver driver;
    driver.keys = keys;
    g_driver = &driver;
    SetForegroundWindow(GetAncestor(controls.band, GA_ROOT));
    SetTimer(nullptr, 0, 50, DriveMenu);
    NMTOOLBARW notify{};
    notify.hdr.hwndFrom = controls.toolbar;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(controls.toolbar));
    notify.hdr.code = TBN_DROPDOWN;
    notify.iItem = buttonId;
    SendMessageW(controls.band, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
    if (driver.endTimer != 0) KillTimer(nullptr, driver.endTimer);
    g_driver = nullptr;
    return driver.seen;
}

void FocusSearchBox(browser::BrowserWindow& window, const BandControls& controls) {
    SetForegroundWindow(window.Frame());
    SetActiveWindow(window.Frame());
    SetFocus(controls.edit);
    browser::PumpBrowserFor(50);
}

void SetSearchText(const BandControls& controls, const std::wstring& text) {
    SetWindowTextW(controls.edit, text.c_str());
    SendMessageW(controls.edit, EM_SETSEL, text.size(), text.size());
}

void PressKey(const BandControls& controls, UINT key) {
    // A repeat count of 1; the key-up value 0xC0000001 sets the previous-state and transition bits
    // as a real release does.
    PostMessageW(controls.edit, WM_KEYDOWN, key, 1);
    // The character of Enter follows when the browser translates the key; the band leaves it to it.
    if (key == VK_RETURN) PostMessageW(controls.edit, WM_CHAR, key, 1);
    PostMessageW(controls.edit, WM_KEYUP, key, 0xC0000001);
    browser::PumpBrowserFor(100);
}

std::wstring WritePages(const std::wstring& name,
                        const std::vector<std::pair<std::wstring, std::string>>& pages) {
    const std::wstring folder = TempFolder() + L"velmora-pages-" + name;
    // An existing folder is reused; each listed file is truncated and rewritten in binary mode, so
    // no newline translation occurs.
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const auto& [file, source] : pages) {
        std::ofstream out(std::filesystem::path(folder + L"\\" + file), std::ios::binary | std::ios::trunc);
        out << source;
    }
    return folder;
}

namespace {

struct MessageBoxWatch {
    std::wstring title;
    volatile LONG stop = 0;
    LONG seen = 0;
};

// A named thread procedure: a lambda converts to a function pointer of the default calling convention,
// which on x86 is not the system's.
DWORD WINAPI WatchMessageBoxes(void* parameter) {
    auto& w = *static_cast<MessageBoxWatch*>(parameter);
    // A compare-exchange of 0 with 0 is an atomic read of the stop flag set by the other thread.
    while (InterlockedCompareExchange(&w.stop, 0, 0) == 0) {
        // An empty title matches a dialog-class window of any title.
        HWND box = FindWindowW(L"#32770", w.title.empty() ? nullptr : w.title.c_str());
        DWORD process = 0;
        if (box != nullptr) GetWindowThreadProcessId(box, &process);
        // Only a visible box of this process counts, and the wait below (up to 2 s) keeps one box
        // from being counted twice.
        if (box != nullptr && process == GetCurrentProcessId() && IsWindowVisible(box)) {
            InterlockedIncrement(&w.seen);
            HWND ok = GetDlgItem(box, IDOK);
            if (ok != nullptr) PostMessageW(ok, BM_CLICK, 0, 0);
            // Until it is gone.
            for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(10);
        }
        Sleep(20);
    }
    return 0;
}

}  // namespace

int CountMessageBoxes(const std::wstring& title, const std::function<void()>& action) {
    MessageBoxWatch watch{title};
    HANDLE watcher = CreateThread(nullptr, 0, WatchMessageBoxes, &watch, 0, nullptr);
    action();
    // Gives the watcher time to see a box that appears just after the action returns; seen is read
    // only after the thread has been waited for.
    Sleep(300);
    InterlockedExchange(&watch.stop, 1);
    WaitForSingleObject(watcher, 5000);
    CloseHandle(watcher);
    return static_cast<int>(watch.seen);
}

std::vector<std::string> StandinLog() {
    std::vector<std::string> lines;
    std::ifstream in{std::filesystem::path(StandinLogPath())};
    std::string line;
    // A missing log yields no lines; CR and LF are trimmed and blank lines dropped.
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

void ClearStandinLog() {
    DeleteFileW(StandinLogPath().c_str());
}

bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    return browser::PumpBrowserUntil(done, timeoutMs);
}

HiddenProgId::HiddenProgId(const wchar_t* progId) : progId_(progId) {
    const std::wstring key = progId_ + L"\\CLSID";
    wchar_t text[64] = {};
    // The byte count leaves room for a terminating null in the 64-character buffer.
    DWORD bytes = sizeof(text) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &bytes) ==
        ERROR_SUCCESS) {
        // The key is deleted only when its value was read, so the destructor restores only what
        // was removed.
        clsid_ = text;
        RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    }
}

HiddenProgId::~HiddenProgId() {
    if (clsid_.empty()) return;
    const std::wstring key = progId_ + L"\\CLSID";
    // The size passed includes the terminating null.
    RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, clsid_.c_str(),
                    static_cast<DWORD>((clsid_.size() + 1) * sizeof(wchar_t)));
}

}  // namespace velmora::toolbartest
