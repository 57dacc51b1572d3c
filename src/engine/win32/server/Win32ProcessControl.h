#pragma once
// Ends the engine: no new client is taken from the moment it is asked, and the process ends once the
// call in progress has been answered.
#include "platform/HiddenWindow.h"
#include "shared/win32/com/ServerExit.h"

namespace velmora::engine::server {

class Win32ProcessControl final : public ProcessControl {
  public:
    explicit Win32ProcessControl(com::ServerExit& exit) : exit_(exit) {}

    void EndProcess() override { exit_.Request(); }

  private:
    com::ServerExit& exit_;
};

}  // namespace velmora::engine::server
