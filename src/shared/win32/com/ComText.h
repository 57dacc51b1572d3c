#pragma once
// Text across the COM boundary: the core holds UTF-8, automation holds BSTRs (UTF-16).
#include "shared/win32/WinInclude.h"

#include <oaidl.h>

#include <string>
#include <string_view>

#include "shared/win32/WideText.h"

namespace velmora::com {

using win32::ToUtf8;
using win32::ToWide;
std::string ToUtf8(BSTR text);

// Owns one BSTR.
class Bstr {
  public:
    Bstr() = default;
    explicit Bstr(std::string_view text);
    explicit Bstr(const wchar_t* text) : value_(SysAllocString(text)) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(value_); }

    BSTR Get() const { return value_; }
    // Hands the string to a caller that frees it.
    BSTR Detach();
    BSTR* Put();

  private:
    BSTR value_ = nullptr;
};

// Owns one VARIANT.
class Variant {
  public:
    Variant() { VariantInit(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }

    VARIANT* Get() { return &value_; }
    const VARIANT& operator*() const { return value_; }

  private:
    VARIANT value_;
};

}  // namespace velmora::com
