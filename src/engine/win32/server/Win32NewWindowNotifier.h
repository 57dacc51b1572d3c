#pragma once
// Word of new top-level windows from the system's WinEvents (EVENT_OBJECT_CREATE), heard out of context:
// the notices arrive through the message loop of the thread that listens, from every process.
#include "platform/NewWindowNotifier.h"
#include "shared/win32/Handles.h"

namespace velmora::engine::server {

class Win32NewWindowNotifier final : public NewWindowNotifier {
  public:
    Win32NewWindowNotifier() = default;
    Win32NewWindowNotifier(const Win32NewWindowNotifier&) = delete;
    Win32NewWindowNotifier& operator=(const Win32NewWindowNotifier&) = delete;
    ~Win32NewWindowNotifier() override { StopListening(); }

    void SetCreatedHandler(CreatedHandler handler) override { handler_ = std::move(handler); }
    bool Listen() override;
    void StopListening() override;

  private:
    static void CALLBACK OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG idObject, LONG idChild,
                                 DWORD thread, DWORD time);
    void Created(HWND window);

    CreatedHandler handler_;
    velmora::win32::UniqueWinEventHook hook_;
};

class Win32NewWindowNotifierFactory final : public NewWindowNotifierFactory {
  public:
    std::unique_ptr<NewWindowNotifier> CreateNotifier() override {
        return std::make_unique<Win32NewWindowNotifier>();
    }
};

}  // namespace velmora::engine::server
