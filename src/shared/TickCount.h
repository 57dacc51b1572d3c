#pragma once
// GetTickCount's 32-bit millisecond count widened to 64 bits, for Windows without GetTickCount64 (XP).
#include <cstdint>

namespace velmora {

// The widened count for the 32-bit count `now`, given the widened count read last: a low half smaller
// than last time means the count has wrapped once since (it wraps every 49.7 days, and is read far more
// often than that).
constexpr uint64_t WidenTickCount(uint64_t last, uint32_t now) {
    uint64_t high = last & ~uint64_t{0xFFFFFFFF};
    if (now < static_cast<uint32_t>(last)) high += uint64_t{1} << 32;
    return high | now;
}

}  // namespace velmora
