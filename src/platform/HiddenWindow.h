#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/WindowSystem.h"

namespace velmora {

// Port: the engine's invisible top-level window, whose messages pass through a handler of the core
// before they go on to the window's previous handler.
class HiddenWindow {
  public:
    // Returns nothing; the message always goes on to the previous handler afterwards.
    using MessageHandler = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

    virtual ~HiddenWindow() = default;  // destroys the window
    virtual WindowHandle Handle() const = 0;
};

class HiddenWindowFactory {
  public:
    virtual ~HiddenWindowFactory() = default;
    virtual std::unique_ptr<HiddenWindow> Create(HiddenWindow::MessageHandler handler) = 0;
};

// Port: ends the engine process at once.
class ProcessControl {
  public:
    virtual ~ProcessControl() = default;
    virtual void EndProcess() = 0;
};

}  // namespace velmora
