#pragma once
// The one crossing of text between the core (UTF-8) and Windows (UTF-16): every shell converts here, with
// no code page on the way, so no script turns into "?".
#include <string>
#include <string_view>

namespace velmora::win32 {

std::string ToUtf8(const wchar_t* text, size_t length);
std::string ToUtf8(std::wstring_view text);
std::wstring ToWide(std::string_view text);

}  // namespace velmora::win32
