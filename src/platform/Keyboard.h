#pragma once
#include <cstdint>
#include <string>

#include "platform/WindowSystem.h"

namespace velmora {

// Port: the keyboard as the pause key needs it.
class Keyboard {
  public:
    virtual ~Keyboard() = default;
    // Refreshes the state of all keys; false when the query fails.
    virtual bool RefreshKeyboardState() = 0;
    // The name of the key described by a keystroke parameter (scan code in bits 16-23, extended flag in
    // bit 24), at most maxChars characters; empty when the platform has none.
    virtual std::string KeyName(int32_t keystroke, size_t maxChars) = 0;
};

// Port: the keyboard-hook library that delivers every keystroke to one window as a message.
class KeyboardHook {
  public:
    virtual ~KeyboardHook() = default;
    virtual void HookKeyboard(WindowHandle window, uint32_t message) = 0;
    virtual void UnhookKeyboard() = 0;
};

}  // namespace velmora
