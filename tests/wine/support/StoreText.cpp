#include "StoreText.h"

#include <vector>

#include "shared/win32/Handles.h"

namespace velmora::winetest {

bool WriteStoreText(std::string_view keyPath, std::string_view name, std::string_view value) {
    win32::UniqueHKey key;
    const std::string path(keyPath);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(),
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const std::string valueName(name);
    const std::string text(value);
    return RegSetValueExA(key.Get(), valueName.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

std::optional<std::string> ReadStoreText(std::string_view keyPath, std::string_view name) {
    win32::UniqueHKey key;
    const std::string path(keyPath);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS)
        return std::nullopt;
    const std::string valueName(name);
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<char> data(bytes + 1, '\0');
    if (RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::string(data.data());  // up to the first NUL, as the system's readers take it
}

void DeleteStoreValue(std::string_view keyPath, std::string_view name) {
    win32::UniqueHKey key;
    const std::string path(keyPath);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE, key.Put()) != ERROR_SUCCESS) return;
    RegDeleteValueA(key.Get(), std::string(name).c_str());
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
    if (saved_) {
        WriteStoreText(keyPath_, name_, *saved_);
    } else {
        DeleteStoreValue(keyPath_, name_);
    }
}

}  // namespace velmora::winetest
