#include "toolbar/win32/FocusTracking.h"

#include "shared/win32/WindowProcedure.h"
#include "toolbar/win32/ShellTexts.h"

namespace velmora::toolbar::shell {
namespace {

LRESULT CALLBACK FocusTrackingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kPropWinProc));
    if (message == WM_COMMAND) {
        auto* callback = static_cast<_IInputObjectCallback*>(GetPropW(window, kPropObject));
        const UINT code = HIWORD(wParam);
        if (callback != nullptr) {
            if (code == EN_KILLFOCUS) {
                callback->OnFocus(VARIANT_FALSE);
            } else if (code == EN_SETFOCUS) {
                callback->OnFocus(VARIANT_TRUE);
            } else if (code < 0x100) {
                callback->ButtonClicked(static_cast<long>(wParam));
            }
        }
    }
    if (previous == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace

void TrackFocus(HWND window, _IInputObjectCallback* callback) {
    if (window == nullptr) return;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == FocusTrackingProc) return;
    SetPropW(window, kPropObject, callback);
    SetPropW(window, kPropWinProc, reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_WNDPROC)));
    SetWindowLongPtrW(window, GWLP_WNDPROC, velmora::win32::ProcedureValue(FocusTrackingProc));
}

void UntrackFocus(HWND window) {
    if (window == nullptr || !IsWindow(window)) return;
    auto previous = reinterpret_cast<LONG_PTR>(GetPropW(window, kPropWinProc));
    if (previous != 0) SetWindowLongPtrW(window, GWLP_WNDPROC, previous);
    RemovePropW(window, kPropObject);
    RemovePropW(window, kPropWinProc);
}

}  // namespace velmora::toolbar::shell
