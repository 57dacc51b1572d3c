#pragma once
// Text values of the settings store in HKEY_CURRENT_USER, written the way the toolbar and the
// configuration manager write them (REG_SZ, wide), and put back after a test. Texts are UTF-8.
#include "shared/win32/WinInclude.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora::winetest {

bool WriteStoreText(std::string_view keyPath, std::string_view name, std::string_view value);
// The value's text, or nothing when it is missing.
std::optional<std::string> ReadStoreText(std::string_view keyPath, std::string_view name);
void DeleteStoreValue(std::string_view keyPath, std::string_view name);

// Sets one value (or removes it, for no text) and restores what was there when it goes out of scope.
class ScopedStoreText {
  public:
    ScopedStoreText(std::string_view keyPath, std::string_view name, std::optional<std::string_view> value);
    ScopedStoreText(const ScopedStoreText&) = delete;
    ScopedStoreText& operator=(const ScopedStoreText&) = delete;
    ~ScopedStoreText();

  private:
    std::string keyPath_;
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace velmora::winetest
