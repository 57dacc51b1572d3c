#pragma once
// Lets the messages pending for the current thread run, as a DoEvents does.
#include "platform/MessagePump.h"

namespace velmora::engine::win32 {

class Win32MessagePump final : public MessagePump {
  public:
    void DoEvents() override;
};

}  // namespace velmora::engine::win32
