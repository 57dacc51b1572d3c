#pragma once
// Raw registry access for the tests: they write and inspect values with the API itself, not with the code
// under test.
#include "shared/win32/WinInclude.h"

#include <optional>
#include <string>

namespace velmora::wintest {

struct RawRegValue {
    DWORD type = REG_NONE;
    std::string data;
};

inline LONG PutRaw(HKEY root, const std::string& path, const std::string& name, DWORD type,
                   const std::string& data) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    // A non-NUL byte after the data: otherwise the A function counts a terminator the test did not write.
    const std::string guarded = data + '\x01';
    status = RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(guarded.data()),
                            static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return status;
}

inline std::optional<RawRegValue> GetRaw(HKEY root, const std::string& path, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    RawRegValue value;
    DWORD size = 0;
    std::optional<RawRegValue> result;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size + 1);
        DWORD got = size + 1;
        if (RegQueryValueExA(key, name.c_str(), nullptr, &value.type,
                             reinterpret_cast<BYTE*>(value.data.data()), &got) == ERROR_SUCCESS) {
            value.data.resize(got);
            result = value;
        }
    }
    RegCloseKey(key);
    return result;
}

// The bytes as the store holds them (text as UTF-16), read with the wide function.
inline std::optional<RawRegValue> GetStored(HKEY root, const std::string& path, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    const std::wstring wideName(name.begin(), name.end());  // ASCII names
    RawRegValue value;
    DWORD size = 0;
    std::optional<RawRegValue> result;
    if (RegQueryValueExW(key, wideName.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        // Exactly the size asked for first: with room to spare, the system adds a terminator of its own.
        value.data.resize(size);
        DWORD got = size;
        if (RegQueryValueExW(key, wideName.c_str(), nullptr, &value.type,
                             reinterpret_cast<BYTE*>(value.data.data()), &got) == ERROR_SUCCESS) {
            value.data.resize(got);
            result = value;
        }
    }
    RegCloseKey(key);
    return result;
}

// The UTF-16 bytes of an ASCII text, as the store holds it.
inline std::string Utf16Bytes(const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

inline bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

inline void DeleteTree(HKEY root, const std::string& path) {
    RegDeleteTreeA(root, path.c_str());
}

}  // namespace velmora::wintest
