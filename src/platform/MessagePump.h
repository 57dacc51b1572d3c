#pragma once

namespace velmora {

// Port: lets every message pending for the current thread run (timer ticks, client calls, key messages).
class MessagePump {
  public:
    virtual ~MessagePump() = default;
    virtual void DoEvents() = 0;
};

}  // namespace velmora
