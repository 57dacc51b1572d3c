#pragma once
// The keyboard-hook port on KTKBDHK.DLL, loaded by its file name at the first call. Without the library
// or one of its functions the calls do nothing, and the engine works without its pause key.
#include <string>

#include "engine/EngineTexts.h"
#include "platform/Keyboard.h"
#include "shared/win32/WinInclude.h"

namespace velmora::engine::win32 {

class DllKeyboardHook final : public KeyboardHook {
  public:
    // The library is loaded from this module's own folder by its file name; the engine uses KTKBDHK.DLL.
    explicit DllKeyboardHook(std::string libraryFile = std::string(texts::kHookLibrary))
        : libraryFile_(std::move(libraryFile)) {}
    DllKeyboardHook(const DllKeyboardHook&) = delete;
    DllKeyboardHook& operator=(const DllKeyboardHook&) = delete;
    // Unhooks when still hooked, then frees the library.
    ~DllKeyboardHook() override;

    void HookKeyboard(WindowHandle window, uint32_t message) override;
    void UnhookKeyboard() override;

  private:
    using HookFunction = BOOL(WINAPI*)(HWND, UINT);
    using UnhookFunction = BOOL(WINAPI*)();

    // Loads the library and finds both functions once; true when both were found.
    bool Load();

    std::string libraryFile_;
    bool loadTried_ = false;
    bool hooked_ = false;
    HMODULE library_ = nullptr;
    HookFunction hook_ = nullptr;
    UnhookFunction unhook_ = nullptr;
};

}  // namespace velmora::engine::win32
