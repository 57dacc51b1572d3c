/*
 * Reads, writes and deletes REG_SZ values under HKEY_CURRENT_USER, converting between UTF-8 and
 * wide text with the win32 helpers. ScopedStoreText reads the old text when it is built, then sets
 * or deletes the value. It puts the old state back when it is destroyed.
 */
#include "StoreText.h"

#include <vector>

#include "shared/win32/Handles.h"
#include "shared/win32/WideText.h"

namespace velmora::winetest {

bool WriteStoreText(std::string_view keyPath, std::string_view name, std::string_view value) {
    win32::UniqueHKey key;
    // Creates any missing keys along the path.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, win32::ToWide(keyPath).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        key.Put(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const std::wstring text = win32::ToWide(value);
    return RegSetValueExW(key.Get(), win32::ToWide(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::optional<std::string> ReadStoreText(std::string_view keyPath, std::string_view name) {
    win32::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, win32::ToWide(keyPath).c_str(), 0, KEY_READ, key.Put()) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring valueName = win32::ToWide(name);
    DWORD type = 0;
    DWORD bytes = 0;
    // The first query passes no buffer and only learns the size.
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // One extra zeroed character keeps the text terminated even when the stored data has no NUL.
    // Example: 8 bytes give 5 characters.
    std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return win32::ToUtf8(
        std::wstring_view(data.data()));  // up to the first NUL, as the system's readers take it
}

void DeleteStoreValue(std::string_view keyPath, std::string_view name) {
    win32::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, win32::ToWide(keyPath).c_str(), 0, KEY_WRITE, key.Put()) !=
        ERROR_SUCCESS)
        return;
    // The result is ignored; a missing key or value leaves nothing to delete.
    RegDeleteValueW(key.Get(), win32::ToWide(name).c_str());
}

ScopedStoreText::ScopedStoreText(std::string_view keyPath, std::string_view name,
                                 std::optional<std::string_view> value)
    : keyPath_(keyPath), name_(name), saved_(ReadStoreText(keyPath, name)) {
    if (value) {
        WriteStoreText(keyPath_, name_, *value);
    } else {
        DeleteStoreValue(keyPath_, name_);
    }
}

ScopedStoreText::~ScopedStoreText() {
    // A value that was missing before is deleted again, so the store ends as it began.
    if (saved_) {
        WriteStoreText(keyPath_, name_, *saved_);
    } else {
        DeleteStoreValue(keyPath_, name_);
    }
}

}  // namespace velmora::winetest
