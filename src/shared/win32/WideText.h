#pragma once
// The one crossing of text between the core (UTF-8) and Windows (UTF-16): every shell converts here, with
// no code page on the way, so no script turns into "?".
#include <string>
#include <string_view>

namespace velmora::win32 {

std::string ToUtf8(const wchar_t* text, size_t length);
std::string ToUtf8(std::wstring_view text);
std::wstring ToWide(std::string_view text);

// A place in a text, counted as Windows counts it (UTF-16 units) and as the core does (bytes of UTF-8). A
// place inside a surrogate pair is taken as before the pair; one beyond the end as the end.
size_t Utf8Offset(std::wstring_view text, size_t units);
size_t Utf16Offset(std::string_view text, size_t bytes);

}  // namespace velmora::win32
