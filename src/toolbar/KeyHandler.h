#pragma once
// What the keys of the search box do while the band has the focus: the toolbar edits Backspace itself,
// runs the search on Enter and lets the edit field move its caret, so that the browser takes none of them.
#include <cstdint>
#include <functional>
#include <string>

#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar {

inline constexpr int32_t kKeyHandled = 0;
inline constexpr int32_t kKeyNotHandled = 1;

namespace keys {
inline constexpr uint32_t kKeyDown = 0x0100;
inline constexpr uint32_t kKeyUp = 0x0101;
inline constexpr uint32_t kChar = 0x0102;
inline constexpr uintptr_t kBack = 8;
inline constexpr uintptr_t kReturn = 13;
inline constexpr uintptr_t kPrior = 33;
inline constexpr uintptr_t kNext = 34;
inline constexpr uintptr_t kEnd = 35;
inline constexpr uintptr_t kHome = 36;
inline constexpr uintptr_t kLeft = 37;
inline constexpr uintptr_t kUp = 38;
inline constexpr uintptr_t kRight = 39;
inline constexpr uintptr_t kDown = 40;
}  // namespace keys

class KeyHandler {
  public:
    struct Actions {
        std::function<void(const std::string&)> statusText;
        std::function<void()> search;  // DoSearch with the current engine
        std::function<void(int32_t)> buttonClicked;
    };

    explicit KeyHandler(Actions actions) : actions_(std::move(actions)) {}

    // kKeyHandled, or kKeyNotHandled when the browser is to translate and dispatch the message.
    int32_t TranslateKey(const KeyMessage& message, EditField& field);

  private:
    void Backspace(EditField& field);

    Actions actions_;
};

}  // namespace velmora::toolbar
