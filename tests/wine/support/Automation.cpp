/*
 * Implements the late-binding helpers for the Wine tests: Variant conversions, an event
 * subscription whose sink is built on the shared dispatch plumbing, a deadline-bound message pump,
 * process lookup by executable name, the executable's folder, a steady millisecond clock and
 * toolbar button text. Each Subscribe makes a fresh sink for the chosen connection point's
 * interface. The sink forwards every Invoke to Deliver, which runs the handler or returns E_FAIL
 * while failing_ is set. The sink holds a plain back pointer that the subscription clears on
 * resubscription and destruction, so a late call from a source never reaches a freed subscription.
 */
#include "Automation.h"

#include <commctrl.h>
#include <olectl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "shared/win32/com/DispatchObject.h"
#include "shared/win32/com/Ownership.h"

namespace velmora::winetest {

bool Variant::ToLong(LONG& out) const {
    VARIANT converted;
    VariantInit(&converted);
    // A VT_I4 result owns nothing, so converted needs no VariantClear.
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value_), 0, VT_I4))) return false;
    out = converted.lVal;
    return true;
}

std::wstring Variant::ToText() const {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value_), 0, VT_BSTR))) return {};
    // Copied with its exact length, so embedded nulls survive, then freed.
    std::wstring text(converted.bstrVal, SysStringLen(converted.bstrVal));
    VariantClear(&converted);
    return text;
}

ComPtr<IDispatch> Variant::ToDispatch() const {
    ComPtr<IDispatch> object;
    // Any other type gives null; the ComPtr adds its own reference.
    if (value_.vt == VT_DISPATCH) object = value_.pdispVal;
    return object;
}

// The event sink: every DISPID goes to its subscription, whichever member it names; the shared plumbing
// answers the rest of IDispatch and IUnknown, the event interface included.
class EventSubscription::Sink final : public com::DispatchObject {
  public:
    Sink(EventSubscription& owner, const IID& eventIid)
        : DispatchObject(eventIid, nullptr, ""), owner_(&owner) {}

    void Detach() { owner_ = nullptr; }

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        static const DISPPARAMS kNoArguments{};
        // The handler may let the source drop its last reference to this sink.
        ComPtr<IDispatch> keepAlive(this);
        // Once detached, events are answered with S_OK and go nowhere.
        return owner_ != nullptr ? owner_->Deliver(id, params != nullptr ? *params : kNoArguments) : S_OK;
    }

  private:
    EventSubscription* owner_;
};

EventSubscription::EventSubscription(Handler handler) : handler_(std::move(handler)) {}

EventSubscription::~EventSubscription() {
    Unsubscribe();
    if (sink_) sink_->Detach();
}

HRESULT EventSubscription::Deliver(DISPID event, const DISPPARAMS& params) {
    // While failing_ is set, the handler is skipped and the source sees E_FAIL.
    if (failing_) return E_FAIL;
    // A copy: the handler may end this subscription, and its own captures with it.
    const Handler handler = handler_;
    if (handler) handler(event, params);
    return S_OK;
}

HRESULT EventSubscription::Subscribe(IUnknown* source, const IID* eventIid) {
    Unsubscribe();
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(IID_PPV_ARGS(&container));
    if (FAILED(hr)) return hr;
    ComPtr<IConnectionPoint> point;
    if (eventIid != nullptr) {
        // With an IID given, the matching point is used; otherwise the first one enumerated.
        hr = container->FindConnectionPoint(*eventIid, &point);
        if (FAILED(hr)) return hr;
    } else {
        ComPtr<IEnumConnectionPoints> points;
        hr = container->EnumConnectionPoints(&points);
        if (FAILED(hr)) return hr;
        // One at a time: Wine's multi-element Next fails across processes.
        if (points->Next(1, &point, nullptr) != S_OK) return CONNECT_E_NOCONNECTION;
    }
    IID pointIid;
    hr = point->GetConnectionInterface(&pointIid);
    if (FAILED(hr)) return hr;
    // The old sink may still be held by its source, so it is cut off before being replaced.
    if (sink_) sink_->Detach();
    sink_ = com::TakeOwnership(new Sink(*this, pointIid));
    // If Advise fails, point_ stays empty and Unsubscribe has nothing to end.
    hr = point->Advise(sink_.Get(), &cookie_);
    if (FAILED(hr)) return hr;
    point_ = point;
    return S_OK;
}

HRESULT EventSubscription::Unsubscribe() {
    HRESULT hr = S_FALSE;
    // S_FALSE means nothing was subscribed; otherwise Unadvise's result is returned, with the
    // cookie zeroed before the call.
    if (point_) hr = point_->Unadvise(std::exchange(cookie_, 0));
    point_.Reset();
    cookie_ = 0;
    // The sink stays until the next subscription or the end: a late event is still seen.
    return hr;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const double end = NowMs() + timeoutMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        const double left = end - NowMs();
        if (left <= 0) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min(left, 20.0)) + 1,
                                  QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

// Returns every match in snapshot order, compared case-insensitively; a failed snapshot gives an
// empty list.
std::vector<DWORD> ProcessIdsNamed(const wchar_t* exeName) {
    std::vector<DWORD> ids;
    win32::UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    if (!snapshot || !Process32FirstW(snapshot.Get(), &entry)) return ids;
    do {
        if (lstrcmpiW(entry.szExeFile, exeName) == 0) ids.push_back(entry.th32ProcessID);
    } while (Process32NextW(snapshot.Get(), &entry));
    return ids;
}

win32::UniqueKernelHandle OpenProcessNamed(const wchar_t* exeName, DWORD access) {
    const std::vector<DWORD> ids = ProcessIdsNamed(exeName);
    if (ids.empty()) return {};
    // Only the first match is opened; a failed OpenProcess gives an empty handle.
    return win32::UniqueKernelHandle(OpenProcess(access, FALSE, ids.front()));
}

std::wstring ExeFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means truncation, so the buffer doubles, 260 to 520,
        // and the call repeats.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // With no separator, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

double NowMs() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

std::wstring ToolbarButtonText(HWND toolbar, int buttonId) {
    wchar_t text[64] = {};
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    // One character fewer than the buffer leaves room for the terminator.
    info.cchText = 63;
    // TB_GETBUTTONINFOW gives the button's index or -1, so a null toolbar or an unknown id returns
    // empty text.
    if (toolbar == nullptr ||
        SendMessageW(toolbar, TB_GETBUTTONINFOW, buttonId, reinterpret_cast<LPARAM>(&info)) < 0)
        return {};
    return text;
}

}  // namespace velmora::winetest
