#pragma once
// Port: the top-level windows as the watcher needs them. Handles are signed 32-bit, as the engine holds them.
#include <cstdint>
#include <string>

namespace velmora {

using WindowHandle = int32_t;

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;
    // The topmost top-level window, or 0 when there is none.
    virtual WindowHandle FirstTopLevel() = 0;
    // The next top-level window below window in z-order, or 0 at the end.
    virtual WindowHandle NextBelow(WindowHandle window) = 0;
    // The class name, at most maxChars characters; empty when the query fails.
    virtual std::string ClassName(WindowHandle window, size_t maxChars) = 0;
    // The caption, at most maxChars characters; empty when the query fails.
    virtual std::string Caption(WindowHandle window, size_t maxChars) = 0;
    virtual bool IsWindow(WindowHandle window) = 0;
    // Posts (does not send) WM_CLOSE with both parameters 0.
    virtual void PostClose(WindowHandle window) = 0;
};

}  // namespace velmora
