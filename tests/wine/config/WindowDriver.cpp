/*
 * Finds and drives this process's dialogs by polling its top-level windows. FindDialogNow
 * enumerates them for a visible "#32770" window whose caption matches exactly. WaitForDialog and
 * PressAndAnswer repeat that search every 10 to 20 ms until a deadline taken from NowMs, and
 * BoxWatch runs the same search on its own thread. Buttons are pressed with WM_COMMAND and
 * BN_CLICKED rather than input events, and a box's text is read from item 0xFFFF before it is
 * answered with IDOK.
 */
#include "WindowDriver.h"

#include "Automation.h"

namespace velmora::configtest {
namespace {

struct Search {
    std::string caption;
    HWND found = nullptr;
};

// Returning FALSE stops EnumWindows at the first match; other processes' windows and hidden ones
// are passed over with TRUE.
BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    char className[32] = {};
    GetClassNameA(window, className, sizeof(className));
    if (std::string(className) != "#32770" || WindowTextOf(window) != search.caption) return TRUE;
    search.found = window;
    return FALSE;
}

// EnumWindows visits only top-level windows; found stays null when none matches.
HWND FindDialogNow(const std::string& caption) {
    Search search{caption};
    EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

HWND WaitForDialog(const std::string& caption, DWORD timeoutMs) {
    const double end = winetest::NowMs() + timeoutMs;
    // do-while searches at least once, even with a timeout of 0.
    do {
        if (HWND found = FindDialogNow(caption)) return found;
        Sleep(20);
    } while (winetest::NowMs() < end);
    return nullptr;
}

std::string WindowTextOf(HWND window) {
    // The buffer is zeroed so a failed read gives ""; longer text is cut to 4095 characters.
    char text[4096] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

std::string ItemText(HWND dialog, int id) {
    return WindowTextOf(GetDlgItem(dialog, id));
}

bool IsChecked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool IsEnabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// SendMessageA returns only after the dialog has handled the click, so a handler that opens a
// modal box blocks the caller here; PressAndAnswer posts for that reason.
void Click(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void ClickCheck(HWND dialog, int id, bool checked) {
    // The state is set before the click so the handler reads the new value.
    CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
    Click(dialog, id);
}

std::string PressAndAnswer(HWND dialog, int id, DWORD timeoutMs) {
    // Posted, not sent, so this thread stays free to find and answer the box the click raises.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    const double end = winetest::NowMs() + timeoutMs;
    while (winetest::NowMs() < end) {
        if (HWND box = FindDialogNow("Velmora Configuration Manager")) {
            const std::string text = ItemText(box, 0xFFFF);
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
            while (IsWindow(box) && winetest::NowMs() < end) Sleep(10);
            return text;
        }
        // A closed or hidden dialog with no box means the press was accepted, so it gives "".
        if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return "";
        Sleep(10);
    }
    return "<timeout>";
}

BoxWatch::BoxWatch(std::string caption) : caption_(std::move(caption)) {
    // The lock is set up before the thread starts, because the thread takes it.
    InitializeCriticalSection(&lock_);
    thread_ = std::thread([this] {
        while (!stop_) {
            if (HWND box = FindDialogNow(caption_)) {
                const std::string text = ItemText(box, 0xFFFF);
                EnterCriticalSection(&lock_);
                texts_.push_back(text);
                LeaveCriticalSection(&lock_);
                PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                while (IsWindow(box) && !stop_) Sleep(10);
            }
            Sleep(20);
        }
    });
}

BoxWatch::~BoxWatch() {
    stop_ = true;
    // Joined before the critical section is deleted, since the thread may still hold it.
    thread_.join();
    DeleteCriticalSection(&lock_);
}

// Returns a copy made under the lock, so the caller can read it while the thread appends.
std::vector<std::string> BoxWatch::Texts() {
    EnterCriticalSection(&lock_);
    auto copy = texts_;
    LeaveCriticalSection(&lock_);
    return copy;
}

}  // namespace velmora::configtest
