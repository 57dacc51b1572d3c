/*
 * Converts BSTRs to UTF-8 by their stored length and builds BSTRs from UTF-8 with an explicit
 * length, so embedded nulls survive; Put frees the old string before exposing its address.
 */
#include "shared/win32/com/ComText.h"

#include <utility>

namespace velmora::com {

std::string ToUtf8(BSTR text) {
    return ToUtf8(text, SysStringLen(text));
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
