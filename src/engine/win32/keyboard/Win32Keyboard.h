#pragma once
// The keyboard port on the Windows API.
#include <array>
#include <cstdint>

#include "platform/Keyboard.h"

namespace velmora::engine::win32 {

class Win32Keyboard final : public Keyboard {
  public:
    bool RefreshKeyboardState() override;
    std::string KeyName(int32_t keystroke, size_t maxChars) override;

  private:
    std::array<unsigned char, 256> state_{};
};

}  // namespace velmora::engine::win32
