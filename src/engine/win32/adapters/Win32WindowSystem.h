#pragma once
// The top-level windows of the desktop, through user32.
#include "platform/WindowSystem.h"

namespace velmora::engine::win32 {

class Win32WindowSystem final : public WindowSystem {
  public:
    WindowHandle FirstTopLevel() override;
    WindowHandle NextBelow(WindowHandle window) override;
    std::string ClassName(WindowHandle window, size_t maxChars) override;
    std::string Caption(WindowHandle window, size_t maxChars) override;
    bool IsWindow(WindowHandle window) override;
    void PostClose(WindowHandle window) override;
};

}  // namespace velmora::engine::win32
