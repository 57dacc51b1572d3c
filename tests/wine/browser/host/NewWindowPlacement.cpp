#include "NewWindowPlacement.h"

#include "BrowserTexts.h"

namespace velmora::browser {

namespace {

using namespace nwmf;

// Sources:
//  [NWMF]   Microsoft Docs, "NWMF enumeration" (shobjidl_core.h): USERINITED for a mouse click or key
//           press; USERREQUESTED when the user chose "Open in New Window" or Shift+clicked a link;
//           FORCEWINDOW: forced to open in a new window, not a tab; FORCETAB: forced into a tab;
//           SUGGESTWINDOW / SUGGESTTAB: a window or a tab suggested, not forced; INACTIVETAB: a tab that
//           does not become the active one (Internet Explorer 7 and later for the last five).
//  [NW3]    Microsoft Docs, "DWebBrowserEvents2::NewWindow3": dwFlags carries the NWMF flags of the window.
//  [IEBLOG] IEBlog, "IE7 Tabbed Browsing Implementation" (Tony Schreiner, 2005): windows customized by
//           script (a toolbar hidden, not resizable) open in a standalone frame, ordinary pop-up windows in
//           a new foreground tab, Ctrl+click and middle click open links in a background tab.
//  [OPEN]   Microsoft Docs, "open method (window)": when a page gives sFeatures, the features it does not
//           name are off, so any features string makes a customized window.
// Where they are silent (marked "chosen"):
//  - which placement flag a page's own window carries: the documentation names none; SUGGESTTAB for an
//    ordinary one and SUGGESTWINDOW for a customized one, since the browser's pop-up setting ("Let
//    Internet Explorer decide") places them and a user's setting may override it; never USERREQUESTED.
//  - a middle click or Ctrl+click: INACTIVETAB [NWMF], [IEBLOG], FORCETAB since the gesture forces a tab
//    whatever the pop-up setting, and not USERREQUESTED, which [NWMF] names for "Open in New Window" and
//    Shift+click only.
//  - "Open in New Tab": the same as a Ctrl+click (a background tab, IE's default of not switching to new
//    tabs), again without USERREQUESTED.
//  - Shift+click and "Open in New Window" add FORCEWINDOW [NWMF] from 7 on.
//  - Internet Explorer 6 keeps what this browser always did: a page's window 0, a link click USERINITED,
//    a middle click, Shift+click or the menu USERREQUESTED | USERINITED; everything is a frame.
struct Route {
    NewWindowCause cause;
    NewWindowRoute ie6;
    NewWindowRoute tabbed;  // 7 to 11
};

constexpr Route kRoutes[] = {
    {NewWindowCause::PageScript, {0, Placement::Frame}, {kSuggestTab, Placement::ForegroundTab}},
    {NewWindowCause::PageScriptFeatures, {0, Placement::Frame}, {kSuggestWindow, Placement::Frame}},
    {NewWindowCause::PageLink,
     {kUserInited, Placement::Frame},
     {kUserInited | kSuggestTab, Placement::ForegroundTab}},
    {NewWindowCause::CtrlClick,
     {kUserRequested | kUserInited, Placement::Frame},
     {kUserInited | kForceTab | kInactiveTab, Placement::BackgroundTab}},
    {NewWindowCause::MiddleClick,
     {kUserRequested | kUserInited, Placement::Frame},
     {kUserInited | kForceTab | kInactiveTab, Placement::BackgroundTab}},
    {NewWindowCause::ShiftClick,
     {kUserRequested | kUserInited, Placement::Frame},
     {kUserRequested | kUserInited | kForceWindow, Placement::Frame}},
    {NewWindowCause::MenuNewTab,
     {kUserRequested | kUserInited, Placement::Frame},
     {kUserInited | kForceTab | kInactiveTab, Placement::BackgroundTab}},
    {NewWindowCause::MenuNewWindow,
     {kUserRequested | kUserInited, Placement::Frame},
     {kUserRequested | kUserInited | kForceWindow, Placement::Frame}},
};

bool Tabbed(int ieVersion) {
    return ieVersion >= kFirstTabbedVersion;
}

}  // namespace

NewWindowRoute RouteNewWindow(int ieVersion, NewWindowCause cause) {
    for (const Route& route : kRoutes) {
        if (route.cause == cause) return Tabbed(ieVersion) ? route.tabbed : route.ie6;
    }
    return {0, Placement::Frame};
}

Placement PlacementOfFlags(int ieVersion, DWORD flags) {
    if (!Tabbed(ieVersion) || (flags & (nwmf::kHtmlDialog | nwmf::kShowHelp | nwmf::kForceWindow)))
        return Placement::Frame;
    if (flags & nwmf::kInactiveTab) return Placement::BackgroundTab;
    if (flags & (nwmf::kForceTab | nwmf::kSuggestTab)) return Placement::ForegroundTab;
    return Placement::Frame;
}

std::wstring BrowserName(int ieVersion, const std::wstring& customTitle) {
    if (!customTitle.empty()) return customTitle;
    if (ieVersion >= 10) return texts::kBrowserName10;
    if (Tabbed(ieVersion)) return texts::kBrowserName7;
    return texts::kBrowserName6;
}

std::wstring FrameCaption(int ieVersion, const std::wstring& pageTitle, const std::wstring& customTitle) {
    const std::wstring name = BrowserName(ieVersion, customTitle);
    return pageTitle.empty() ? name : pageTitle + L" - " + name;
}

std::wstring CustomWindowTitle() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, texts::kIeMainKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    wchar_t value[512] = {};
    DWORD type = 0;
    DWORD size = sizeof(value) - sizeof(wchar_t);
    const LONG read = RegQueryValueExW(key, texts::kWindowTitleValue, nullptr, &type,
                                       reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) return {};
    return value;
}

}  // namespace velmora::browser
