#include "Automation.h"

#include <olectl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace velmora::winetest {

bool Variant::ToLong(LONG& out) const {
    VARIANT converted;
    VariantInit(&converted);
    // A VT_I4 result owns nothing, so converted needs no VariantClear here.
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value_), 0, VT_I4))) return false;
    out = converted.lVal;
    return true;
}

std::wstring Variant::ToText() const {
    VARIANT converted;
    VariantInit(&converted);
    // On success the BSTR is copied with its exact length, so embedded nulls survive, and is then
    // freed by VariantClear.
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value_), 0, VT_BSTR))) return {};
    std::wstring text(converted.bstrVal, SysStringLen(converted.bstrVal));
    VariantClear(&converted);
    return text;
}

ComPtr<IDispatch> Variant::ToDispatch() const {
    ComPtr<IDispatch> object;
    // Any other type, a by-reference object included, gives null; assigning to the ComPtr adds its
    // own reference.
    if (value_.vt == VT_DISPATCH) object = value_.pdispVal;
    return object;
}

// The event sink: an IDispatch that answers to the source's event interface as well.
class EventSubscription::Sink final : public IDispatch {
public:
    explicit Sink(Handler handler) : handler_(std::move(handler)) {}

    // Must be set before Advise, because the source may query the sink for its event interface
    // during Advise.
    void SetEventInterface(const IID& iid) { eventIid_ = iid; }
    // After this, Invoke still answers S_OK but calls nothing, for a source that keeps the sink
    // past the subscription.
    void Detach() { handler_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == eventIid_) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Atomic because a source may add or drop references from another thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // Reports no type information; the source calls by DISPID, so GetTypeInfo and GetIDsOfNames
    // are left unimplemented.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // Every event succeeds from the source's point of view; the result and exception slots are
    // never filled.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        // A null params becomes an empty set, so the handler always gets a valid reference.
        static const DISPPARAMS kNoArguments{};
        if (handler_) handler_(id, params != nullptr ? *params : kNoArguments);
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
    Handler handler_;
    IID eventIid_ = IID_NULL;
};

EventSubscription::EventSubscription(Handler handler) : sink_(new Sink(std::move(handler))) {
    sink_->Release();  // the ComPtr holds the one reference the constructor gave
}

EventSubscription::~EventSubscription() {
    Unsubscribe();
    sink_->Detach();
}

HRESULT EventSubscription::Subscribe(IUnknown* source) {
    Unsubscribe();
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(IID_PPV_ARGS(&container));
    if (FAILED(hr)) return hr;
    ComPtr<IEnumConnectionPoints> points;
    hr = container->EnumConnectionPoints(&points);
    if (FAILED(hr)) return hr;
    ComPtr<IConnectionPoint> point;
    // Only the first connection point is used; an empty enumerator gives CONNECT_E_NOCONNECTION.
    if (points->Next(1, &point, nullptr) != S_OK) return CONNECT_E_NOCONNECTION;
    IID eventIid;
    hr = point->GetConnectionInterface(&eventIid);
    if (FAILED(hr)) return hr;
    sink_->SetEventInterface(eventIid);
    // point_ is set only after Advise succeeds, so Unsubscribe unadvises only a connection that
    // exists.
    hr = point->Advise(sink_.Get(), &cookie_);
    if (FAILED(hr)) return hr;
    point_ = point;
    return S_OK;
}

void EventSubscription::Unsubscribe() {
    if (point_) point_->Unadvise(cookie_);
    point_.Reset();
    cookie_ = 0;
}

// The wait is capped at 21 ms a round; for example, 3.4 ms left waits 3 + 1 = 4 ms, and the +1
// keeps a fraction under 1 ms from becoming a zero wait.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const double end = NowMs() + timeoutMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // done() is checked after each drain, so it can turn true through a message just handled.
        if (done()) return true;
        const double left = end - NowMs();
        if (left <= 0) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min(left, 20.0)) + 1, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

// Matches case-insensitively and opens only the first match in snapshot order; a failed snapshot
// or OpenProcess gives an empty handle.
win32::UniqueKernelHandle OpenProcessNamed(const wchar_t* exeName, DWORD access) {
    win32::UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    if (!snapshot || !Process32FirstW(snapshot.Get(), &entry)) return {};
    do {
        if (lstrcmpiW(entry.szExeFile, exeName) == 0) {
            return win32::UniqueKernelHandle(OpenProcess(access, FALSE, entry.th32ProcessID));
        }
    } while (Process32NextW(snapshot.Get(), &entry));
    return {};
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
    // steady_clock never jumps with wall-clock changes, so differences between calls are true
    // intervals.
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

}  // namespace velmora::winetest
