#pragma once
// The second parameter of a keystroke message, as the hook library delivers it.
#include <cstdint>

namespace velmora::engine::hookdll {

struct KeyTransition {
    uint32_t scanCode = 0;
    bool extended = false;
    bool altDown = false;
    bool wasDown = false;
    bool keyUp = false;
};

// Bits 0-15 repeat count (always 1: every transition is reported), 16-23 scan code, 24 extended key,
// 29 context (Alt held), 30 previous key state, 31 transition (set for a key going up).
constexpr uint32_t KeystrokeParam(const KeyTransition& t) {
    return 1u | ((t.scanCode & 0xFFu) << 16) | (t.extended ? 1u << 24 : 0u) | (t.altDown ? 1u << 29 : 0u) |
           (t.wasDown ? 1u << 30 : 0u) | (t.keyUp ? 1u << 31 : 0u);
}

}  // namespace velmora::engine::hookdll
