#include "shared/win32/com/ComText.h"

#include <utility>

namespace velmora::com {

std::string ToAnsi(const wchar_t* text, size_t length) {
    if (text == nullptr || length == 0) return {};
    const int wideLength = static_cast<int>(length);
    const int size = WideCharToMultiByte(CP_ACP, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, wideLength, result.data(), size, nullptr, nullptr);
    return result;
}

std::string ToAnsi(BSTR text) {
    return ToAnsi(text, SysStringLen(text));
}

std::wstring ToWide(std::string_view text) {
    if (text.empty()) return {};
    const int ansiLength = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), ansiLength, nullptr, 0);
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), ansiLength, result.data(), size);
    return result;
}

Bstr::Bstr(std::string_view text) {
    const std::wstring wide = ToWide(text);
    value_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

BSTR Bstr::Detach() {
    return std::exchange(value_, nullptr);
}

BSTR* Bstr::Put() {
    SysFreeString(std::exchange(value_, nullptr));
    return &value_;
}

}  // namespace velmora::com
