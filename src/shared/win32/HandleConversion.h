#pragma once
// The core holds window handles and root keys as 32-bit numbers. 64-bit Windows keeps the significant bits
// of user handles in the low 32 and shares them with 32-bit code by truncation and sign extension.
#include "shared/win32/WinInclude.h"

#include <cstdint>

#include "platform/RegistryStore.h"
#include "platform/WindowSystem.h"

namespace velmora::win32 {

inline HWND ToHwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(window)));
}

inline WindowHandle FromHwnd(HWND window) {
    return static_cast<WindowHandle>(static_cast<int32_t>(reinterpret_cast<intptr_t>(window)));
}

// Predefined keys are 32-bit values sign-extended on x64 (HKEY_CURRENT_USER is 0xFFFFFFFF80000001).
inline HKEY ToHkey(RootKey root) {
    return reinterpret_cast<HKEY>(static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<LONG>(root))));
}

}  // namespace velmora::win32
