#include "toolbar/win32/MenuMarks.h"

#include "shared/win32/WindowProcedure.h"
#include "toolbar/win32/ToolbarIcons.h"

namespace velmora::toolbar::shell {
namespace {

// Per thread, and trivially destructible so that nothing runs at thread exit inside the library.
thread_local WNDPROC m_toolbarPrevProc = nullptr;
thread_local HBITMAP m_menuMark = nullptr;
thread_local int m_menuMarkUsers = 0;

MarkedPositionsQuery g_query = nullptr;

LRESULT CALLBACK MenuMarkingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = m_toolbarPrevProc;
    if (message == WM_INITMENUPOPUP && g_query != nullptr) {
        auto menu = reinterpret_cast<HMENU>(wParam);
        int positions[8] = {};
        const int count = g_query(window, GetMenuItemCount(menu), positions, 8);
        for (int i = 0; i < count; ++i) {
            const UINT id = GetMenuItemID(menu, positions[i]);
            if (id != static_cast<UINT>(-1))
                SetMenuItemBitmaps(menu, id, MF_BYCOMMAND, m_menuMark, m_menuMark);
        }
    }
    if (previous == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace

void SetMarkedPositionsQuery(MarkedPositionsQuery query) {
    g_query = query;
}

void InstallMenuMarks(HWND toolbar) {
    if (toolbar == nullptr) return;
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(toolbar, GWLP_WNDPROC));
    if (current == MenuMarkingProc) return;
    m_toolbarPrevProc = current;
    SetWindowLongPtrW(toolbar, GWLP_WNDPROC, velmora::win32::ProcedureValue(MenuMarkingProc));
}

void RemoveMenuMarks(HWND toolbar) {
    if (toolbar == nullptr || m_toolbarPrevProc == nullptr) return;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(toolbar, GWLP_WNDPROC)) != MenuMarkingProc) return;
    SetWindowLongPtrW(toolbar, GWLP_WNDPROC, velmora::win32::ProcedureValue(m_toolbarPrevProc));
}

void KeepMenuMark() {
    if (m_menuMarkUsers++ == 0) m_menuMark = CreateMenuMark();
}

void DropMenuMark() {
    if (m_menuMarkUsers == 0) return;
    if (--m_menuMarkUsers == 0) {
        DeleteObject(m_menuMark);
        m_menuMark = nullptr;
    }
}

HBITMAP MenuMark() {
    return m_menuMark;
}

}  // namespace velmora::toolbar::shell
