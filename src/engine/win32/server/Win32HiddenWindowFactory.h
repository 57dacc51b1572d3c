#pragma once
// frmHwndDummy: a top-level window that is never shown, whose window procedure is replaced by the
// engine's; that procedure gives every message to the core first and then to the previous procedure.
#include "platform/HiddenWindow.h"
#include "shared/win32/Handles.h"

namespace velmora::engine::server {

class Win32HiddenWindow final : public HiddenWindow {
  public:
    explicit Win32HiddenWindow(MessageHandler handler);
    Win32HiddenWindow(const Win32HiddenWindow&) = delete;
    Win32HiddenWindow& operator=(const Win32HiddenWindow&) = delete;
    ~Win32HiddenWindow() override;

    bool Created() const { return static_cast<bool>(window_); }
    WindowHandle Handle() const override;

  private:
    static LRESULT CALLBACK EngineProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    MessageHandler handler_;
    WNDPROC previous_ = nullptr;
    velmora::win32::UniqueHwnd window_;
};

class Win32HiddenWindowFactory final : public HiddenWindowFactory {
  public:
    // Null when the window cannot be created.
    std::unique_ptr<HiddenWindow> Create(HiddenWindow::MessageHandler handler) override;
};

}  // namespace velmora::engine::server
