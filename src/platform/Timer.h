#pragma once
// Port: the timer component. Ticks arrive on the owner's thread through its message loop.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/WindowSystem.h"

namespace velmora {

class Timer {
  public:
    using FiredHandler = std::function<void(int32_t lngTHandle)>;

    virtual ~Timer() = default;  // releasing the object ends its timer
    virtual void SetInterval(int32_t milliseconds) = 0;
    virtual int32_t Interval() const = 0;
    // Fires every Interval milliseconds until stopped or released.
    virtual void StartTimer(WindowHandle hwndOwner) = 0;
    // No further TimerFired after it returns.
    virtual void StopTimer() = 0;
    virtual void SetFiredHandler(FiredHandler handler) = 0;
};

class TimerFactory {
  public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> CreateTimer() = 0;
};

}  // namespace velmora
