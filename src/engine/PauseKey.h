#pragma once
#include <cstdint>

#include "engine/Engine.h"

namespace velmora::engine {

// The hidden window's handler: a key-down keystroke whose name is the pause key pauses the killer.
// Every message then goes on to the window's previous handler, which the shell calls afterwards.
void HandleHiddenWindowMessage(Engine& engine, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Creates the hidden window with the handler above and hooks the keyboard to it.
void CreateHiddenWindow(Engine& engine);
// Unhooks the keyboard and destroys the hidden window.
void DestroyHiddenWindow(Engine& engine);

}  // namespace velmora::engine
