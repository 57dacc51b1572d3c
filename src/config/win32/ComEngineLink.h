#pragma once
// The engine link over late-bound automation: one "Ospry.PopupController" for the process, and an event
// sink on each Popup handed out.
#include "shared/win32/WinInclude.h"

#include <wrl/client.h>

#include "config/ConfigPorts.h"

namespace velmora::config::win32 {

class ComEngineLink : public EngineLink {
  public:
    std::unique_ptr<EnginePopup> PopupInstance(WindowHandle lngHwnd, int32_t lngMemLoc, int32_t nType,
                                               EngineEvents& events) override;
    void Release(WindowHandle lngHwnd, int32_t lngMemLoc, int32_t nType) override;

  private:
    IDispatch* Controller();

    Microsoft::WRL::ComPtr<IDispatch> controller_;
};

}  // namespace velmora::config::win32
