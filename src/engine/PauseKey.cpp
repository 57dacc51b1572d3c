/*
 * Owns the hidden window through which the keyboard hook delivers keystrokes. Its handler compares
 * each key-down's name, without letter case, with the engine's pause key text and pauses the
 * shared killer on a match. Teardown unhooks before the window is destroyed.
 */
#include "engine/PauseKey.h"

#include "engine/Popup.h"
#include "shared/StringUtil.h"

namespace velmora::engine {
namespace {

// Bit 31 of lParam is set for a key being released; only a clear bit counts as a key down.
constexpr intptr_t kKeyUpBit = intptr_t{1} << 31;
constexpr size_t kKeyNameChars = 19;  // a 20-character buffer with its terminator

bool IsKeyDown(intptr_t lParam) {
    return (lParam & kKeyUpBit) == 0;
}

}  // namespace

void HandleHiddenWindowMessage(Engine& engine, uint32_t message, uintptr_t /*wParam*/, intptr_t lParam) {
    if (message != kKeystrokeMessage || !IsKeyDown(lParam)) return;
    Keyboard& keyboard = engine.ports.keyboard;
    // Without fresh keyboard state no name is looked up and the keystroke is ignored.
    if (!keyboard.RefreshKeyboardState()) return;
    // The low 32 bits of lParam go to KeyName, with at most 19 characters coming back.
    std::string name = keyboard.KeyName(static_cast<int32_t>(lParam), kKeyNameChars);
    if (name.empty()) return;
    if (!EqualsNoCase(name, engine.pauseKeyText)) return;
    // Hold the killer: pausing raises an event whose handler may run a final release.
    if (std::shared_ptr<Popup> killer = engine.sharedKiller) killer->PauseKiller();
}

void CreateHiddenWindow(Engine& engine) {
    // The handler keeps a plain pointer to the engine, so the engine must outlive the hidden
    // window.
    Engine* state = &engine;
    engine.hiddenWindow =
        engine.ports.hiddenWindows.Create([state](uint32_t message, uintptr_t wParam, intptr_t lParam) {
            HandleHiddenWindowMessage(*state, message, wParam, lParam);
        });
    // A failed creation leaves handle 0, which is still passed to the hook.
    engine.hiddenWindowHandle = engine.hiddenWindow ? engine.hiddenWindow->Handle() : 0;
    engine.ports.hook.HookKeyboard(engine.hiddenWindowHandle, kKeystrokeMessage);
}

void DestroyHiddenWindow(Engine& engine) {
    // The hook is removed before the window it sends to goes away.
    engine.ports.hook.UnhookKeyboard();
    engine.hiddenWindow.reset();
}

}  // namespace velmora::engine
