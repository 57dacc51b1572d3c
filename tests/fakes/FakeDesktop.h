#pragma once
// Top-level windows in z-order, topmost first, with class names and captions.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/WindowSystem.h"
#include "shared/AutomationError.h"

namespace velmora::fakes {

class FakeDesktop : public WindowSystem {
  public:
    struct Window {
        WindowHandle handle;
        std::string className;
        std::string caption;
        int closeRequests = 0;
        bool closesOnRequest = true;  // a window that ignores WM_CLOSE stays open
    };

    // Opens a window on top of the others and returns its handle.
    WindowHandle Open(const std::string& className, const std::string& caption = "",
                      bool closesOnRequest = true);
    void SetCaption(WindowHandle window, const std::string& caption);
    void Close(WindowHandle window);
    Window* Find(WindowHandle window);
    int CloseRequests(WindowHandle window) const;
    std::vector<WindowHandle> Posted() const { return posted_; }
    // Closes windows whose WM_CLOSE was posted and that honour it, as their thread would.
    void DeliverPostedCloses();

    WindowHandle FirstTopLevel() override;
    WindowHandle NextBelow(WindowHandle window) override;
    std::string ClassName(WindowHandle window, size_t maxChars) override;
    std::string Caption(WindowHandle window, size_t maxChars) override;
    bool IsWindow(WindowHandle window) override;
    void PostClose(WindowHandle window) override;

    // Largest maxChars any query asked for, to prove the buffers stay in bounds.
    size_t largestClassQuery = 0;
    size_t largestCaptionQuery = 0;
    // When set, class-name queries raise it, as a failing window system would.
    std::optional<AutomationError> classNameError;

  private:
    size_t IndexOf(WindowHandle window);

    std::vector<Window> windows_;                     // topmost first
    std::unordered_map<WindowHandle, size_t> index_;  // rebuilt after every change of windows_
    bool indexDirty_ = true;
    std::vector<WindowHandle> posted_;
    std::vector<WindowHandle> pendingCloses_;
    WindowHandle next_ = 0x10010;
};

}  // namespace velmora::fakes
