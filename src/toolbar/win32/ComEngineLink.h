#pragma once
// The engine link over late-bound automation: "Ospry.PopupController" created for each operation.
#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar::shell {

class ComEngineLink final : public EngineLink {
  public:
    std::unique_ptr<EngineController> Create() override;
};

}  // namespace velmora::toolbar::shell
