#pragma once
// What the Wine programs of the engine add to the late-bound calls of shared/win32/com: variants read as
// numbers and text, event subscriptions, message pumping and process lookup. Used by the stand-in, the
// demonstration browser, the engine suite and the benchmarks.
#include "shared/win32/WinInclude.h"

#include "shared/win32/Handles.h"

#include <oaidl.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace velmora::winetest {

using Microsoft::WRL::ComPtr;

// Owns one VARIANT.
class Variant {
  public:
    Variant() { VariantInit(&value_); }
    // A copy of an argument, by-reference values resolved.
    explicit Variant(const VARIANT& source) {
        VariantInit(&value_);
        VariantCopyInd(&value_, const_cast<VARIANT*>(&source));
    }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }

    VARIANT* Put() {
        VariantClear(&value_);
        return &value_;
    }
    const VARIANT& Get() const { return value_; }
    // The value as a 32-bit integer; false when it does not convert.
    bool ToLong(LONG& out) const;
    // The value as text; empty when it does not convert.
    std::wstring ToText() const;
    // The object it holds, or null.
    ComPtr<IDispatch> ToDispatch() const;

  private:
    VARIANT value_;
};

// Receives the events of one connection point as IDispatch::Invoke calls and hands them to a callback.
// Subscribe() advises the source's connection point for eventIid (its first one when none is named);
// Unsubscribe() (or the destructor) ends it.
class EventSubscription {
  public:
    using Handler = std::function<void(DISPID event, const DISPPARAMS& params)>;

    explicit EventSubscription(Handler handler);
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;
    ~EventSubscription();

    HRESULT Subscribe(IUnknown* source, const IID* eventIid = nullptr);
    // S_FALSE when there was no subscription.
    HRESULT Unsubscribe();
    DWORD Cookie() const { return cookie_; }
    // From now on every event call fails, as it does for a client that has gone.
    void FailAllCalls() { failing_ = true; }

  private:
    class Sink;
    HRESULT Deliver(DISPID event, const DISPPARAMS& params);

    Handler handler_;
    bool failing_ = false;
    ComPtr<Sink> sink_;
    ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

// Lets the thread's messages (window messages and incoming COM calls) run until done() returns true or
// the time is up; returns whether done() did.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
void PumpFor(DWORD ms);

// The processes of this Wine session with this file name.
std::vector<DWORD> ProcessIdsNamed(const wchar_t* exeName);
// A process of this Wine session by its file name, opened with the access asked for; empty when none runs.
win32::UniqueKernelHandle OpenProcessNamed(const wchar_t* exeName, DWORD access);

// The folder of the running executable, with a trailing backslash.
std::wstring ExeFolder();

// The text of a common-controls toolbar's button, empty when there is none.
std::wstring ToolbarButtonText(HWND toolbar, int buttonId);

// Milliseconds since an arbitrary start, for time stamps and latencies.
double NowMs();

}  // namespace velmora::winetest
