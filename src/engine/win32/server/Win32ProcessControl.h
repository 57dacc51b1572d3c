#pragma once
// Ends the engine process at once: the class objects are revoked, and COM is not uninitialized (Wine's
// CoUninitialize can deadlock when a client's last release arrives after the loop has ended).
#include <functional>

#include "platform/HiddenWindow.h"

namespace velmora::engine::server {

class Win32ProcessControl final : public ProcessControl {
  public:
    // revokeClassObjects runs before the process exits.
    explicit Win32ProcessControl(std::function<void()> revokeClassObjects)
        : revokeClassObjects_(std::move(revokeClassObjects)) {}

    [[noreturn]] void EndProcess() override;

  private:
    std::function<void()> revokeClassObjects_;
};

}  // namespace velmora::engine::server
