#pragma once
// Port: a steady clock, for what lasts a while and then ends (a one-time allowance).
#include <cstdint>

namespace velmora {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual int64_t NowMilliseconds() = 0;
};

}  // namespace velmora
