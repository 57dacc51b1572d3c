#pragma once
// What each Internet Explorer version does with a new window: where it opens (a frame of its own, a
// foreground tab or a background tab), the NewWindow3 flags it is announced with, and the frame's caption.
// The table in NewWindowPlacement.cpp names the source of each entry and where the documentation is silent.
#include "shared/win32/WinInclude.h"

#include <string>

namespace velmora::browser {

// NWMF values (shobjidl.h, "NWMF enumeration"); the ones Internet Explorer 7 added are named here, since
// the headers of this build's Windows floor stop at Internet Explorer 6.
namespace nwmf {
inline constexpr DWORD kUserInited = 0x2;
inline constexpr DWORD kShowHelp = 0x10;
inline constexpr DWORD kHtmlDialog = 0x20;
inline constexpr DWORD kUserRequested = 0x80;
inline constexpr DWORD kForceWindow = 0x10000;
inline constexpr DWORD kForceTab = 0x20000;
inline constexpr DWORD kSuggestWindow = 0x40000;
inline constexpr DWORD kSuggestTab = 0x80000;
inline constexpr DWORD kInactiveTab = 0x100000;
}  // namespace nwmf

inline constexpr int kFirstTabbedVersion = 7;
inline constexpr int kNewestVersion = 11;

// Who asked for a new window, and how.
enum class NewWindowCause {
    PageScript,          // a page's window.open without features
    PageScriptFeatures,  // a page's window.open with features (a window without toolbar, a fixed size)
    PageLink,            // a click on a link that names a new window (target="_blank")
    CtrlClick,
    MiddleClick,
    ShiftClick,
    MenuNewTab,     // "Open in New Tab" of the link's context menu
    MenuNewWindow,  // "Open in New Window" of the link's context menu
};

enum class Placement { Frame, ForegroundTab, BackgroundTab };

struct NewWindowRoute {
    DWORD flags;
    Placement placement;
};

// The flags the browser of this version announces the window with, and where it opens.
NewWindowRoute RouteNewWindow(int ieVersion, NewWindowCause cause);
// Where a window announced with these flags opens: a frame in Internet Explorer 6 and for a dialog or help
// window; from 7 on, a tab when a tab is forced or suggested (a background one when it is inactive).
Placement PlacementOfFlags(int ieVersion, DWORD flags);

// The browser's name as its frames' captions end: "Microsoft Internet Explorer" (6), "Windows Internet
// Explorer" (7 to 9), "Internet Explorer" (10, 11); customTitle, when not empty, in place of it.
std::wstring BrowserName(int ieVersion, const std::wstring& customTitle);
// "<page title> - <name>"; the name alone while there is no page title.
std::wstring FrameCaption(int ieVersion, const std::wstring& pageTitle, const std::wstring& customTitle);
// The "Window Title" value under HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer\Main, which a
// user or an installer sets to rename the browser in its captions; empty when it is not set.
std::wstring CustomWindowTitle();

}  // namespace velmora::browser
