#include "engine/win32/server/Win32TimerFactory.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/win32/server/ServerTexts.h"
#include "shared/AutomationError.h"
#include "shared/win32/HandleConversion.h"

namespace velmora::engine::server {
namespace {

using TimerKey = std::pair<HWND, UINT_PTR>;

// The live timers of the calling thread (a timer fires on the thread that started it). A WM_TIMER already
// queued when its timer was killed or released finds no entry and does nothing.
std::map<TimerKey, Win32Timer*>& LiveTimers() {
    thread_local std::map<TimerKey, Win32Timer*> timers;
    return timers;
}

UINT_PTR NextWindowTimerId() {
    thread_local UINT_PTR lastId = 0;
    return ++lastId;
}

}  // namespace

void Win32Timer::StartTimer(WindowHandle hwndOwner) {
    StopTimer();
    const UINT elapse = static_cast<UINT>(std::max<int32_t>(interval_, 1));
    HWND owner = velmora::win32::ToHwnd(hwndOwner);
    const UINT_PTR id = owner != nullptr ? NextWindowTimerId() : 0;
    const UINT_PTR started = SetTimer(owner, id, elapse, &Win32Timer::OnTimer);
    if (started == 0) throw AutomationError(kInvalidProcedureCall, std::string(texts::kSourceTimer));
    owner_ = owner;
    id_ = owner != nullptr ? id : started;
    LiveTimers()[{owner_, id_}] = this;
}

void Win32Timer::StopTimer() {
    if (id_ == 0) return;
    KillTimer(owner_, id_);
    LiveTimers().erase({owner_, id_});
    owner_ = nullptr;
    id_ = 0;
}

void CALLBACK Win32Timer::OnTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    const auto found = LiveTimers().find({window, id});
    if (found == LiveTimers().end()) return;
    try {
        found->second->Fire();
    } catch (...) {
        // An error the handler does not trap ends with its tick: it cannot unwind through the system's
        // message dispatch.
    }
}

void Win32Timer::Fire() {
    // The handler may stop or release this timer: run a copy, and touch nothing after it returns.
    FiredHandler handler = handler_;
    const auto handle = static_cast<int32_t>(id_);
    if (handler) handler(handle);
}

}  // namespace velmora::engine::server
