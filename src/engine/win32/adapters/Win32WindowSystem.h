#pragma once
// The top-level windows of the desktop, through user32.
#include "platform/WindowSystem.h"

#include <cstddef>
#include <vector>

namespace velmora::engine::win32 {

// A walk (FirstTopLevel, then NextBelow of each answer) steps through the z-order as it stood when the
// walk began: stepping on from a window by GW_HWNDNEXT ends the walk when that window has been destroyed
// meanwhile, and browser windows close all the time while the engine counts and lists them.
class Win32WindowSystem final : public WindowSystem {
  public:
    WindowHandle FirstTopLevel() override;
    WindowHandle NextBelow(WindowHandle window) override;
    std::string ClassName(WindowHandle window, size_t maxChars) override;
    std::string Caption(WindowHandle window, size_t maxChars) override;
    bool IsWindow(WindowHandle window) override;
    void PostClose(WindowHandle window) override;

  private:
    std::vector<WindowHandle> walk_;
    size_t walkAt_ = 0;
};

}  // namespace velmora::engine::win32
