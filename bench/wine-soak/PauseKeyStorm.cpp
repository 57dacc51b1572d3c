/*
 * Finds a virtual key by its system key name, and types that key from a worker thread as one down
 * and one up transition per press.
 */
#include "PauseKeyStorm.h"

namespace velmora::soak {

namespace {

INPUT KeyInput(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

}  // namespace

WORD VirtualKeyNamed(const std::string& keyName) {
    for (UINT key = 1; key < 0xFF; ++key) {
        const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        if (scan == 0) continue;
        char name[64] = {};
        // GetKeyNameTextA takes the scan code in bits 16 to 23 of its argument; the first key
        // whose name matches is returned.
        if (GetKeyNameTextA(static_cast<LONG>(scan << 16), name, sizeof(name)) <= 0) continue;
        if (_stricmp(name, keyName.c_str()) == 0) return static_cast<WORD>(key);
    }
    return 0;
}

PauseKeyStorm::PauseKeyStorm(WORD key, int presses, DWORD intervalMs)
    : typist_([this, key, presses, intervalMs] {
          for (int i = 0; i < presses; ++i) {
              INPUT inputs[] = {KeyInput(key, false), KeyInput(key, true)};
              // SendInput returns how many of the two events it inserted, so each press adds at
              // most 2.
              typed_ += static_cast<int>(SendInput(2, inputs, sizeof(INPUT)));
              Sleep(intervalMs);
          }
      }) {}

PauseKeyStorm::~PauseKeyStorm() {
    Finish();
}

int PauseKeyStorm::Finish() {
    if (typist_.joinable()) typist_.join();
    return typed_;
}

}  // namespace velmora::soak
