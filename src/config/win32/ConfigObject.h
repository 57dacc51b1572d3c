#pragma once
// Config: the one object per process that ConfigInstance hands out. Its properties are read when asked;
// its event ConfigClosed is declared and never raised.
#include "shared/win32/WinInclude.h"

#include "shared/win32/com/ConnectionPointContainer.h"
#include "shared/win32/com/DispatchObject.h"

namespace velmora::config::win32 {

class ConfigApplication;

class ConfigObject final : public com::DispatchObject, public com::SingleConnectionPointContainer {
  public:
    static Microsoft::WRL::ComPtr<IDispatch> Create(ConfigApplication& app);

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        return DispatchObject::QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return DispatchObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return DispatchObject::Release(); }

  private:
    explicit ConfigObject(ConfigApplication& app);
    ~ConfigObject() override = default;
    IUnknown* FindInterface(REFIID iid) override;
    com::DispatchTable Members();

    ConfigApplication& app_;
};

// ConfigControl: creatable; one call per object, as its clients make them.
class ConfigControlObject final : public com::DispatchObject {
  public:
    static Microsoft::WRL::ComPtr<ConfigControlObject> Create(ConfigApplication& app);

  private:
    explicit ConfigControlObject(ConfigApplication& app);
    com::DispatchTable Members();

    ConfigApplication& app_;
};

}  // namespace velmora::config::win32
