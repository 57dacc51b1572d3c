#include "engine/win32/keyboard/Win32Keyboard.h"

#include <climits>
#include <string_view>

#include "shared/win32/WideText.h"
#include "shared/win32/WinInclude.h"

namespace velmora::engine::win32 {

bool Win32Keyboard::RefreshKeyboardState() {
    // A thread without keyboard focus sees a stale state unless it asks for one key first.
    GetKeyState(0);
    return GetKeyboardState(state_.data()) != FALSE;
}

std::string Win32Keyboard::KeyName(int32_t keystroke, size_t maxChars) {
    if (maxChars == 0 || maxChars >= static_cast<size_t>(INT_MAX)) return {};
    std::wstring buffer(maxChars + 1, L'\0');
    const int length = GetKeyNameTextW(keystroke, buffer.data(), static_cast<int>(buffer.size()));
    if (length <= 0) return {};
    std::wstring_view name(buffer.data(), static_cast<size_t>(length) < maxChars ? length : maxChars);
    // Wine's wide function counts the terminator of a key without a name: the name ends at its first NUL.
    return velmora::win32::ToUtf8(name.substr(0, name.find(L'\0')));
}

}  // namespace velmora::engine::win32
