#pragma once
// The notification-area icon through Shell_NotifyIconA, and the tray window procedure put in front of the
// settings window's own (the previous one kept in the window property "OldWndProc").
#include "shared/win32/WinInclude.h"

#include <functional>

#include "config/ConfigPorts.h"
#include "config/ShellNotification.h"

namespace velmora::config::win32 {

// The record size of the first, single-byte form of NOTIFYICONDATA on this platform (88 on 32-bit).
uint32_t NotifyIconRecordSize();

class Win32NotifyIcon : public NotifyIconShell {
  public:
    // icons maps each picture to its icon handle.
    explicit Win32NotifyIcon(std::function<HICON(Picture)> icons) : icons_(std::move(icons)) {}
    bool Notify(NotifyAction action, const NotifyIconRecord& record) override;

  private:
    std::function<HICON(Picture)> icons_;
};

// Where the tray procedure sends what it decides; configHwnd is read at every message.
struct TrayTarget {
    std::function<WindowHandle()> configHwnd;
    std::function<void(TrayAction)> act;
};

class Win32TraySubclass : public TraySubclass {
  public:
    explicit Win32TraySubclass(TrayTarget target);
    ~Win32TraySubclass() override;
    void AttachTrayProc(WindowHandle hwnd) override;
    void DetachTrayProc(WindowHandle hwnd) override;
};

LRESULT CALLBACK TrayWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

}  // namespace velmora::config::win32
