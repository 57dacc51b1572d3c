#pragma once
// Late binding the way the system's own clients do it: objects created by ProgID, members called by name.
// Used by the stand-in, the demonstration browser, the Wine tests and the benchmarks.
#include "shared/win32/WinInclude.h"

#include "shared/win32/Handles.h"

#include <oaidl.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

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

// Arguments that own nothing: 32-bit integers by value and by reference.
VARIANT LongArg(LONG value);
VARIANT LongRefArg(LONG* value);

// Creates an automation object by ProgID (starting its server when needed).
HRESULT CreateByProgId(const wchar_t* progId, ComPtr<IDispatch>& object);

// Calls a member by name with its arguments in the order the member declares them. kind is
// DISPATCH_METHOD or DISPATCH_PROPERTYGET; result may be null.
HRESULT CallByName(IDispatch* object, const wchar_t* name, WORD kind, std::initializer_list<VARIANT> args,
                   VARIANT* result);

// Receives the events of one connection point as IDispatch::Invoke calls and hands them to a callback.
// Subscribe() advises the first connection point of the source; Unsubscribe() (or the destructor) ends it.
class EventSubscription {
public:
    using Handler = std::function<void(DISPID event, const DISPPARAMS& params)>;

    explicit EventSubscription(Handler handler);
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;
    ~EventSubscription();

    HRESULT Subscribe(IUnknown* source);
    void Unsubscribe();

private:
    class Sink;
    ComPtr<Sink> sink_;
    ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

// Lets the thread's messages (window messages and incoming COM calls) run until done() returns true or
// the time is up; returns whether done() did.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
void PumpFor(DWORD ms);

// A process of this Wine session by its file name, opened with the access asked for; empty when none runs.
win32::UniqueKernelHandle OpenProcessNamed(const wchar_t* exeName, DWORD access);

// The folder of the running executable, with a trailing backslash.
std::wstring ExeFolder();

// Milliseconds since an arbitrary start, for time stamps and latencies.
double NowMs();

}  // namespace velmora::winetest
