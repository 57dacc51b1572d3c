/*
 * A connection point for one event dispinterface. Advise stores each sink's IDispatch under a
 * cookie counted from 1, Unadvise removes it, and Fire invokes the sinks in advise order. The
 * point keeps a plain reference to its container and forwards AddRef and Release to it, so a
 * single count covers both. Fire works on a copy of the connection list and drops any sink whose
 * call fails with a disconnection code.
 */
#include "shared/win32/com/ConnectionPoint.h"

#include <algorithm>

#include "shared/win32/com/Enumerator.h"
#include "shared/win32/com/Guarded.h"

namespace velmora::com {

bool IsDisconnection(HRESULT hr) {
    switch (hr) {
        case RPC_E_DISCONNECTED:
        case RPC_E_SERVER_DIED:
        case RPC_E_SERVER_DIED_DNE:
        case CO_E_OBJNOTCONNECTED:
        case HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE):
        case HRESULT_FROM_WIN32(RPC_S_CALL_FAILED):
        case HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE):
        case HRESULT_FROM_WIN32(RPC_S_UNKNOWN_IF):
            return true;
        default:
            return false;
    }
}

ConnectionPoint::ConnectionPoint(IConnectionPointContainer& owner, REFIID eventIid)
    : owner_(owner), eventIid_(eventIid) {}

STDMETHODIMP ConnectionPoint::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (iid == nullptr) return E_POINTER;
    *iid = eventIid_;
    return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (container == nullptr) return E_POINTER;
    owner_.AddRef();
    *container = &owner_;
    return S_OK;
}

STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    // The cookie is zeroed before any other check, so a failed Advise reports 0, while issued
    // cookies start at 1.
    if (cookie == nullptr) return E_POINTER;
    *cookie = 0;
    if (sink == nullptr) return E_POINTER;
    // A dispinterface's vtable is IDispatch's, so a pointer obtained for eventIid_ can be held as
    // IDispatch.
    Microsoft::WRL::ComPtr<IDispatch> dispatch;
    // Late-bound clients' sinks may answer only IDispatch; the calls are the same.
    if (FAILED(sink->QueryInterface(eventIid_, reinterpret_cast<void**>(dispatch.GetAddressOf()))) &&
        FAILED(sink->QueryInterface(IID_PPV_ARGS(&dispatch)))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    return Guarded([&] {
        connections_.push_back({nextCookie_, std::move(dispatch)});
        *cookie = nextCookie_++;
        return S_OK;
    });
}

STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) {
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [cookie](const Connection& c) { return c.cookie == cookie; });
    if (found == connections_.end()) return CONNECT_E_NOCONNECTION;
    // Move the reference out first: its release may call back into this point.
    Microsoft::WRL::ComPtr<IDispatch> released = std::move(found->sink);
    connections_.erase(found);
    return S_OK;
}

void ConnectionPoint::Disconnect(DWORD cookie) {
    // The result is ignored because the sink may already be gone, for example if it unadvised
    // itself during the same Fire.
    Unadvise(cookie);
}

STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (connections == nullptr) return E_POINTER;
    *connections = nullptr;
    return Guarded([&] {
        std::vector<CONNECTDATA> items;
        items.reserve(connections_.size());
        for (const Connection& c : connections_) items.push_back({c.sink.Get(), c.cookie});
        *connections = new ConnectionEnumerator(items);
        return S_OK;
    });
}

void ConnectionPoint::Fire(DISPID id, std::vector<VARIANT>& arguments) {
    // DISPPARAMS lists the last argument first, so declared (a, b, c) goes out as rgvarg [c, b,
    // a]; the reverse at the end restores the caller's order.
    std::reverse(arguments.begin(), arguments.end());
    DISPPARAMS params{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
    // A sink may unadvise, or advise another, while it handles the event.
    const std::vector<Connection> snapshot = connections_;
    // Keeps the container, and with it this point, alive if a sink drops the last reference to the
    // container during the event.
    Microsoft::WRL::ComPtr<IConnectionPointContainer> keepAlive(&owner_);
    // Each copied ComPtr holds its own reference, so a sink that unadvises in the middle of the
    // loop stays valid until its call returns.
    for (const Connection& connection : snapshot) {
        const HRESULT hr = connection.sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                                   &params, nullptr, nullptr, nullptr);
        // A dead client's proxy fails every call (and costs a handle each time under Wine): let it go.
        if (IsDisconnection(hr)) Disconnect(connection.cookie);
    }
    std::reverse(arguments.begin(), arguments.end());
}

}  // namespace velmora::com
