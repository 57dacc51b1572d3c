/*
 * Drives the notification-area icon and a window-procedure subclass that routes the tray's
 * messages. Notify copies a NotifyIconRecord into a single-byte NOTIFYICONDATAA and looks up the
 * icon through the supplied mapping. AttachTrayProc swaps in TrayWndProc and keeps the previous
 * procedure in the "OldWndProc" property; DetachTrayProc puts it back. For each message,
 * TrayWndProc asks DecideTrayMessage what to do. It then passes the message on, unhooks itself, or
 * hands the action to the single global TrayTarget, which the Win32TraySubclass constructor sets
 * and its destructor clears.
 */
#include "config/win32/TrayIcon.h"

#include <shellapi.h>

#include <cstring>

#include "shared/win32/HandleConversion.h"
#include "shared/win32/WindowProcedure.h"

namespace velmora::config::win32 {
namespace {

constexpr char kOldWndProc[] = "OldWndProc";

// TrayWndProc reads this at every message and treats null as having no target.
TrayTarget* g_trayTarget = nullptr;

}  // namespace

uint32_t NotifyIconRecordSize() {
    return NOTIFYICONDATAA_V1_SIZE;
}

bool Win32NotifyIcon::Notify(NotifyAction action, const NotifyIconRecord& record) {
    NOTIFYICONDATAA data{};
    // cbSize comes from the record, so the shell reads the structure as whichever version that
    // size names.
    data.cbSize = record.size;
    data.hWnd = velmora::win32::ToHwnd(record.window);
    data.uID = record.id;
    data.uFlags = record.flags;
    data.uCallbackMessage = record.callbackMessage;
    data.hIcon = icons_(record.icon);
    // The structure starts zeroed, so a short tip stays terminated; a long one is cut one
    // character short of szTip's size.
    std::memcpy(data.szTip, record.tip.data(), std::min(record.tip.size(), sizeof(data.szTip)));
    data.szTip[sizeof(data.szTip) - 1] = '\0';
    return Shell_NotifyIconA(static_cast<DWORD>(action), &data) != FALSE;
}

Win32TraySubclass::Win32TraySubclass(TrayTarget target) {
    g_trayTarget = new TrayTarget(std::move(target));
}

Win32TraySubclass::~Win32TraySubclass() {
    delete g_trayTarget;
    g_trayTarget = nullptr;
}

void Win32TraySubclass::AttachTrayProc(WindowHandle window) {
    HWND hwnd = velmora::win32::ToHwnd(window);
    // Already attached: a second swap would store TrayWndProc as its own previous procedure, and
    // it would call itself.
    if (GetPropA(hwnd, kOldWndProc) != nullptr) return;
    const LONG_PTR previous =
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, velmora::win32::ProcedureValue(&TrayWndProc));
    // Zero means the swap failed, so nothing is stored.
    if (previous == 0) return;
    // Without the property TrayWndProc could not chain to the old procedure, so the swap is
    // undone.
    if (!SetPropA(hwnd, kOldWndProc, reinterpret_cast<HANDLE>(previous))) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, previous);
    }
}

void Win32TraySubclass::DetachTrayProc(WindowHandle window) {
    HWND hwnd = velmora::win32::ToHwnd(window);
    const HANDLE previous = GetPropA(hwnd, kOldWndProc);
    if (previous == nullptr) return;
    // The procedure is restored only when the property was actually removed.
    if (RemovePropA(hwnd, kOldWndProc) != nullptr) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    }
}

LRESULT CALLBACK TrayWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // This is null when no procedure was stored; messages passed on then go to DefWindowProcW.
    const auto previous = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kOldWndProc));
    // Without a target, the settings window is given to the decision as 0.
    const WindowHandle configHwnd = g_trayTarget != nullptr ? g_trayTarget->configHwnd() : 0;
    const TrayAction action =
        DecideTrayMessage(velmora::win32::FromHwnd(hwnd), uMsg, static_cast<intptr_t>(lParam), configHwnd);
    switch (action) {
        case TrayAction::PassOn:
            return previous != nullptr ? CallWindowProcW(previous, hwnd, uMsg, wParam, lParam)
                                       : DefWindowProcW(hwnd, uMsg, wParam, lParam);
        case TrayAction::Detach: {
            // The window goes: its own procedure still gets its last message.
            if (previous != nullptr) {
                // The property goes first, so a later AttachTrayProc on the same handle starts
                // afresh.
                RemovePropA(hwnd, kOldWndProc);
                SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
                return CallWindowProcW(previous, hwnd, uMsg, wParam, lParam);
            }
            return 0;
        }
        default:
            // Every other action goes to the target, and the message is reported as handled (0)
            // either way.
            try {
                if (g_trayTarget != nullptr) g_trayTarget->act(action);
            } catch (...) {
                // Nothing the tray does may reach the message loop.
            }
            return 0;
    }
}

}  // namespace velmora::config::win32
