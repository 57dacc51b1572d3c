#pragma once
// The connection point of one outgoing dispinterface. It lives inside its container object and shares
// the container's reference count; events go to the sinks' IDispatch::Invoke in the order they advised.
#include "shared/win32/WinInclude.h"

#include <ocidl.h>
#include <olectl.h>

#include <wrl/client.h>

#include <vector>

namespace velmora::com {

// Whether a call failed because the object's process or connection is gone (the RPC failures, "object
// not connected"), rather than through an error of the object itself.
bool IsDisconnection(HRESULT hr);

class ConnectionPoint final : public IConnectionPoint {
  public:
    // owner is the container object that holds this point.
    ConnectionPoint(IConnectionPointContainer& owner, REFIID eventIid);
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return owner_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_.Release(); }

    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

    const IID& EventIid() const { return eventIid_; }
    // Calls every sink connected when firing starts; arguments in declared order. A failing sink does not
    // keep the others from their call, and a sink whose client has gone is disconnected.
    void Fire(DISPID id, std::vector<VARIANT>& arguments);
    size_t ConnectionCount() const { return connections_.size(); }

  private:
    void Disconnect(DWORD cookie);

    struct Connection {
        DWORD cookie;
        Microsoft::WRL::ComPtr<IDispatch> sink;
    };

    IConnectionPointContainer& owner_;
    IID eventIid_;
    std::vector<Connection> connections_;
    DWORD nextCookie_ = 1;
};

}  // namespace velmora::com
