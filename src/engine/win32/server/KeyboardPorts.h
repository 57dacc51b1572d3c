#pragma once
// The keyboard ports of the server: the Win32 adapters when they are part of the build, else stand-ins
// that leave the engine without its pause key.
#if defined(VELMORA_HAS_KEYBOARD_ADAPTERS)
#include "engine/win32/keyboard/DllKeyboardHook.h"
#include "engine/win32/keyboard/Win32Keyboard.h"
#else
#include "platform/Keyboard.h"
#endif

namespace velmora::engine::server {

#if defined(VELMORA_HAS_KEYBOARD_ADAPTERS)
using ServerKeyboard = win32::Win32Keyboard;
using ServerKeyboardHook = win32::DllKeyboardHook;
#else
class ServerKeyboard final : public Keyboard {
  public:
    bool RefreshKeyboardState() override { return false; }
    std::string KeyName(int32_t, size_t) override { return {}; }
};

class ServerKeyboardHook final : public KeyboardHook {
  public:
    void HookKeyboard(WindowHandle, uint32_t) override {}
    void UnhookKeyboard() override {}
};
#endif

}  // namespace velmora::engine::server
