// Goes through the uninstaller's pages as a user does: on the settings page it ticks "Remove my Velmora
// settings as well" when started with /tick, and it presses the default button of each page until the
// uninstaller's window is gone. Exit code 0 when the window came and went, 1 when it never came, 2 when it
// was still there at the deadline, 3 when /tick was asked and the box was never found.
#include "shared/win32/WinInclude.h"

#include <cstdio>
#include <cwchar>
#include <iterator>

namespace {

constexpr wchar_t kCaption[] = L"Velmora Uninstall";
constexpr wchar_t kSettingsBox[] = L"&Remove my Velmora settings as well";
constexpr DWORD kDeadlineMs = 60000;
constexpr DWORD kPageMs = 500;

BOOL CALLBACK FindSettingsBox(HWND child, LPARAM found) {
    wchar_t text[64] = {};
    GetWindowTextW(child, text, static_cast<int>(std::size(text)));
    if (wcscmp(text, kSettingsBox) != 0 || !IsWindowVisible(child)) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// The uninstaller's frame: a dialog whose caption begins with "Velmora Uninstall" (NSIS adds a space).
BOOL CALLBACK FindUninstaller(HWND window, LPARAM found) {
    wchar_t className[16] = {};
    wchar_t caption[64] = {};
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    GetWindowTextW(window, caption, static_cast<int>(std::size(caption)));
    if (wcscmp(className, L"#32770") != 0 || wcsncmp(caption, kCaption, wcslen(kCaption)) != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND Uninstaller() {
    HWND found = nullptr;
    EnumWindows(FindUninstaller, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND SettingsBox(HWND uninstaller) {
    HWND found = nullptr;
    EnumChildWindows(uninstaller, FindSettingsBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// What was there instead, for the log of a run that did not find the uninstaller.
BOOL CALLBACK PrintTopLevel(HWND window, LPARAM) {
    wchar_t className[64] = {};
    wchar_t caption[128] = {};
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    GetWindowTextW(window, caption, static_cast<int>(std::size(caption)));
    wprintf(L"top-level window: class \"%ls\" caption \"%ls\"%ls\n", className, caption,
            IsWindowVisible(window) ? L" (visible)" : L"");
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool tick = argc > 1 && _wcsicmp(argv[1], L"/tick") == 0;
    bool seen = false;
    bool ticked = false;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kDeadlineMs) {
        HWND uninstaller = Uninstaller();
        if (uninstaller == nullptr) {
            if (seen) return tick && !ticked ? 3 : 0;
            Sleep(100);
            continue;
        }
        seen = true;
        if (HWND box = SettingsBox(uninstaller); tick && box != nullptr && !ticked) {
            // The page reads the box's state when it is left, as it would after a click.
            SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
            ticked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
        }
        HWND next = GetDlgItem(uninstaller, IDOK);
        if (next != nullptr && IsWindowEnabled(next) && IsWindowVisible(next))
            PostMessageW(next, BM_CLICK, 0, 0);
        Sleep(kPageMs);
    }
    EnumWindows(PrintTopLevel, 0);
    return seen ? 2 : 1;
}
