#pragma once
// The engine link over late-bound automation to "Ospry.PopupController", made cheap: each browser thread
// (apartment) keeps one controller and the engine's Popup while a toolbar of that thread lives, so an
// operation costs only its own calls (PopupInstance, the Popup's member, or Release); the members' ids
// are looked up once per process.
#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar::shell {

class ComEngineLink final : public EngineLink {
  public:
    // Construct and destroy on the toolbar's own thread: the last link of a thread lets what it kept go.
    ComEngineLink();
    ComEngineLink(const ComEngineLink&) = delete;
    ComEngineLink& operator=(const ComEngineLink&) = delete;
    ~ComEngineLink() override;

    std::unique_ptr<EngineController> Create() override;
};

}  // namespace velmora::toolbar::shell
