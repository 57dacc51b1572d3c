#pragma once
// Bookkeeping of the browser windows: every frame of the process, the windows of the calling thread,
// and the browser threads.
#include "shared/win32/WinInclude.h"

#include <string>
#include <vector>

#include "BrowserHost.h"

namespace velmora::browser {

class BrowserWindowImpl;

void RegisterWindow(BrowserWindowImpl* window, HWND frame);
// Called when a window is gone; ends the thread's loop when it was a browser thread's last window.
void UnregisterWindow(BrowserWindowImpl* window, HWND frame);
const std::vector<BrowserWindowImpl*>& ThreadWindows();

// Starts a browser thread that opens its window on url; when frame is not null, waits until the first
// page is complete and gives the frame (null on failure).
bool StartBrowserThread(const HostOptions& options, const std::wstring& url, HWND* frame);

// A private message: runs the std::function<void(BrowserWindow&)> at lParam on the frame's thread.
inline constexpr UINT kRunMessage = WM_APP + 0x501;
// A private message: loads the page whose navigation is pending.
inline constexpr UINT kLoadMessage = WM_APP + 0x502;
// Opens the windows asked for by Navigate2 with navOpenInNewWindow, after the call has returned.
inline constexpr UINT kNewWindowMessage = WM_APP + 0x503;
// A private message: closes the tab whose number is wParam, once its band is no longer being called.
inline constexpr UINT kCloseTabMessage = WM_APP + 0x504;
// The private messages of one tab carry its number in wParam (kLoadMessage, kNewWindowMessage).

}  // namespace velmora::browser
