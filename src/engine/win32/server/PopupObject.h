#pragma once
// Popup: the COM object of the shared killer. Clients cannot create it; they get it from PopupInstance.
// It raises the killer's events over its connection point to every connected client.
#include "shared/win32/WinInclude.h"

#include <memory>

#include "engine/Popup.h"
#include "shared/win32/com/ConnectionPointContainer.h"
#include "shared/win32/com/DispatchObject.h"

namespace velmora::engine::server {

class ServerContext;

class PopupObject final : public com::DispatchObject,
                          public com::SingleConnectionPointContainer,
                          public PopupEvents {
  public:
    static Microsoft::WRL::ComPtr<PopupObject> Create(ServerContext& context, std::shared_ptr<Popup> core);

    // One identity and one count for both COM faces.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        return DispatchObject::QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return DispatchObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return DispatchObject::Release(); }

    const std::shared_ptr<Popup>& Core() const { return core_; }

    // PopupEvents
    void Killed(WindowHandle hwnd, const std::string& strCaption) override;
    void Started() override;
    void Stopped() override;
    void Paused() override;
    void Reset() override;

  private:
    PopupObject(ServerContext& context, std::shared_ptr<Popup> core);
    ~PopupObject() override;

    IUnknown* FindInterface(REFIID iid) override;
    com::DispatchTable Members();
    void FireWithoutArguments(DISPID id);
    bool IsRunning(IDispatch* oPopupController);

    std::shared_ptr<Popup> core_;
};

}  // namespace velmora::engine::server
