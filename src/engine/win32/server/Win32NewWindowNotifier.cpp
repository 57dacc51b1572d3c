#include "engine/win32/server/Win32NewWindowNotifier.h"

#include <map>

#include "shared/win32/HandleConversion.h"

namespace velmora::engine::server {
namespace {

// The listening notifiers of the calling thread, by hook. A notice already queued when its hook was
// removed finds no entry and does nothing.
std::map<HWINEVENTHOOK, Win32NewWindowNotifier*>& LiveNotifiers() {
    thread_local std::map<HWINEVENTHOOK, Win32NewWindowNotifier*> notifiers;
    return notifiers;
}

}  // namespace

bool Win32NewWindowNotifier::Listen() {
    if (hook_) return true;
    hook_.Reset(SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, &OnEvent, 0, 0,
                                WINEVENT_OUTOFCONTEXT));
    if (!hook_) return false;
    LiveNotifiers()[hook_.Get()] = this;
    return true;
}

void Win32NewWindowNotifier::StopListening() {
    if (!hook_) return;
    LiveNotifiers().erase(hook_.Get());
    hook_.Reset();
}

void CALLBACK Win32NewWindowNotifier::OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG idObject,
                                              LONG idChild, DWORD, DWORD) {
    // Windows only, not their parts, and top-level ones: the desktop's children.
    if (event != EVENT_OBJECT_CREATE || idObject != OBJID_WINDOW || idChild != CHILDID_SELF ||
        window == nullptr)
        return;
    const auto found = LiveNotifiers().find(hook);
    if (found == LiveNotifiers().end()) return;
    if (GetAncestor(window, GA_PARENT) != GetDesktopWindow()) return;
    found->second->Created(window);
}

void Win32NewWindowNotifier::Created(HWND window) {
    // The handler may stop or release this notifier: run a copy, and touch nothing after it returns.
    CreatedHandler handler = handler_;
    try {
        if (handler) handler(velmora::win32::FromHwnd(window));
    } catch (...) {
        // Errors may not unwind through the system's dispatch of the event.
    }
}

}  // namespace velmora::engine::server
