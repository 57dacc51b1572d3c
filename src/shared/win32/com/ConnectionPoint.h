#pragma once
// The connection point of one outgoing dispinterface. It lives inside its container object and shares
// the container's reference count; events go to the sinks' IDispatch::Invoke in the order they advised.
#include "shared/win32/WinInclude.h"

#include <ocidl.h>
#include <olectl.h>

#include <wrl/client.h>

#include <vector>

namespace velmora::com {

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
    // Calls every sink connected when firing starts; arguments in declared order. A failing sink (a client
    // that has gone, say) does not keep the others from their call.
    void Fire(DISPID id, std::vector<VARIANT>& arguments);

  private:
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
