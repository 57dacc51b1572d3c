#include "shared/win32/WideText.h"

#include "shared/win32/WinInclude.h"

#include <climits>

namespace velmora::win32 {

std::string ToUtf8(const wchar_t* text, size_t length) {
    if (text == nullptr || length == 0 || length > INT_MAX) return {};
    const int wideLength = static_cast<int>(length);
    // A lone surrogate becomes U+FFFD, as the system does for UTF-8 without WC_ERR_INVALID_CHARS.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wideLength, result.data(), size, nullptr, nullptr);
    return result;
}

std::string ToUtf8(std::wstring_view text) {
    return ToUtf8(text.data(), text.size());
}

std::wstring ToWide(std::string_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int utf8Length = static_cast<int>(text.size());
    // Malformed bytes become U+FFFD: the core's text comes from here, so only a fault makes any.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), utf8Length, nullptr, 0);
    if (size <= 0) return {};
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), utf8Length, result.data(), size);
    return result;
}

size_t Utf8Offset(std::wstring_view text, size_t units) {
    if (units >= text.size()) return ToUtf8(text).size();
    if (units > 0 && IS_HIGH_SURROGATE(text[units - 1]) && IS_LOW_SURROGATE(text[units])) --units;
    return ToUtf8(text.substr(0, units)).size();
}

size_t Utf16Offset(std::string_view text, size_t bytes) {
    return ToWide(text.substr(0, bytes < text.size() ? bytes : text.size())).size();
}

}  // namespace velmora::win32
