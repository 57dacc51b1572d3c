#pragma once
// The engine link over late-bound automation: a new "Ospry.PopupController" for each operation, as the
// engine counts them, made cheap: the engine's class object is kept per thread (apartment) while a
// toolbar of that thread lives, and the members' ids are looked up once per process.
#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar::shell {

class ComEngineLink final : public EngineLink {
  public:
    // Construct and destroy on the toolbar's own thread: the last link of a thread lets the kept class
    // object go.
    ComEngineLink();
    ComEngineLink(const ComEngineLink&) = delete;
    ComEngineLink& operator=(const ComEngineLink&) = delete;
    ~ComEngineLink() override;

    std::unique_ptr<EngineController> Create() override;
};

}  // namespace velmora::toolbar::shell
