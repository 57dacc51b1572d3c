#pragma once
// The IUnknown and IDispatch plumbing of an event sink: a client's object that a server's connection
// point calls by DISPID. Derived sinks answer OnEvent; nothing they raise goes back to the server.
#include "shared/win32/WinInclude.h"

#include <oaidl.h>

#include "shared/win32/com/RefCount.h"

namespace velmora::com {

class EventSink : public IDispatch {
  public:
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, eventIid_)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return references_.Increment(); }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG remaining = references_.Decrement();
        if (remaining == 0) delete this;
        return remaining;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        // The handler may drop the connection, and with it the last reference, while it runs.
        AddRef();
        try {
            OnEvent(id, params);
        } catch (...) {
            // An event never fails back into the server that raised it.
        }
        Release();
        return S_OK;
    }

  protected:
    // eventIid is the outgoing dispinterface the sink stands for.
    explicit EventSink(REFIID eventIid) : eventIid_(eventIid) {}
    virtual ~EventSink() = default;
    virtual void OnEvent(DISPID id, DISPPARAMS* params) = 0;

  private:
    RefCount references_;
    IID eventIid_;
};

}  // namespace velmora::com
