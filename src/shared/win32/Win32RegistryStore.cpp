#include "shared/win32/Win32RegistryStore.h"

#include "shared/win32/WinInclude.h"

#include <cstring>
#include <vector>

#include "shared/win32/HandleConversion.h"
#include "shared/win32/Handles.h"
#include "shared/win32/WideText.h"

namespace velmora::win32 {
namespace {

constexpr REGSAM kReadAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM kWriteAccess = KEY_SET_VALUE;
// The class text is read into a fixed buffer; a class too long for it reads as no class.
constexpr DWORD kClassBufferChars = 512;
// A value that keeps growing between the size query and the read is given up after this many tries.
constexpr int kMaxReadAttempts = 8;

// Only "not found" means missing (the key, a key on its path, or the value); anything else is a failure.
StoreStatus Outcome(LONG status) {
    if (status == ERROR_SUCCESS) return StoreStatus::Done;
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND ? StoreStatus::Missing
                                                                            : StoreStatus::Failed;
}

// A write the store refuses for lack of rights is told apart: a low-integrity browser gets exactly this.
StoreStatus WriteOutcome(LONG status) {
    if (status == ERROR_SUCCESS) return StoreStatus::Done;
    return status == ERROR_ACCESS_DENIED ? StoreStatus::Denied : StoreStatus::Failed;
}

bool IsTextType(int32_t type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The store keeps text as UTF-16 (text written by the A functions of earlier versions too, converted from
// their code page as they wrote it); the core holds it as UTF-8. An odd last byte is no character.
std::string TextFromStore(const std::vector<BYTE>& buffer, DWORD bytes) {
    std::wstring wide(bytes / sizeof(wchar_t), L'\0');
    if (!wide.empty()) std::memcpy(wide.data(), buffer.data(), wide.size() * sizeof(wchar_t));
    return ToUtf8(wide);
}

class Win32RegistryKey final : public RegistryKey {
  public:
    explicit Win32RegistryKey(UniqueHKey key) : key_(std::move(key)) {}

    std::optional<RawValue> QueryValue(const std::string& name, StoreStatus& result) override {
        DWORD type = REG_NONE;
        DWORD size = 0;
        const std::wstring wideName = ToWide(name);
        LONG status = RegQueryValueExW(key_.Get(), wideName.c_str(), nullptr, &type, nullptr, &size);
        result = Outcome(status);
        if (status != ERROR_SUCCESS) return std::nullopt;
        result = StoreStatus::Failed;
        std::vector<BYTE> buffer;
        for (int attempt = 0; attempt < kMaxReadAttempts; ++attempt) {
            // Spare bytes: a non-empty buffer even for an empty value, so the call never sees NULL data.
            buffer.resize(static_cast<size_t>(size) + sizeof(wchar_t));
            DWORD got = static_cast<DWORD>(buffer.size());
            status = RegQueryValueExW(key_.Get(), wideName.c_str(), nullptr, &type, buffer.data(), &got);
            if (status == ERROR_SUCCESS) {
                result = StoreStatus::Done;
                // The reported size never exceeds the buffer; guard anyway, the data is untrusted.
                if (got > buffer.size()) got = static_cast<DWORD>(buffer.size());
                if (IsTextType(static_cast<int32_t>(type)))
                    return RawValue{static_cast<int32_t>(type), TextFromStore(buffer, got)};
                return RawValue{static_cast<int32_t>(type),
                                std::string(reinterpret_cast<const char*>(buffer.data()), got)};
            }
            if (status != ERROR_MORE_DATA) {
                result = Outcome(status);
                return std::nullopt;
            }
            // The value grew since the size query: got holds the new size.
            size = got > size ? got : size * 2 + 1;
        }
        return std::nullopt;
    }

    std::optional<std::string> QueryClass() override {
        wchar_t buffer[kClassBufferChars] = {};
        DWORD chars = kClassBufferChars;
        LONG status = RegQueryInfoKeyW(key_.Get(), buffer, &chars, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) return std::nullopt;
        if (chars >= kClassBufferChars) chars = kClassBufferChars - 1;
        return ToUtf8(buffer, chars);
    }

    bool SetValue(const std::string& name, const RawValue& value, StoreStatus& result) override {
        // Exactly the data: the caller decides whether text carries a terminator. Text goes to the store as
        // UTF-16, the form the W functions take, so every script is kept. The system counts one character
        // more for text whose last character is not NUL when the character after it is NUL (as NT does),
        // and a std::wstring always has a NUL there; a non-NUL character after the data keeps the count
        // exact (and the buffer non-empty for empty text).
        std::wstring wide;
        const BYTE* bytes = reinterpret_cast<const BYTE*>(value.data.data());
        DWORD size = static_cast<DWORD>(value.data.size());
        if (IsTextType(value.type)) {
            wide = ToWide(value.data);
            size = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
            wide.push_back(L'\x01');
            bytes = reinterpret_cast<const BYTE*>(wide.data());
        }
        const std::wstring wideName = ToWide(name);
        LONG status =
            RegSetValueExW(key_.Get(), wideName.c_str(), 0, static_cast<DWORD>(value.type), bytes, size);
        result = WriteOutcome(status);
        return status == ERROR_SUCCESS;
    }

    bool DeleteValue(const std::string& name) override {
        return RegDeleteValueW(key_.Get(), ToWide(name).c_str()) == ERROR_SUCCESS;
    }

  private:
    UniqueHKey key_;
};

}  // namespace

HKEY Win32RegistryStore::Root(RootKey root) const {
    return root == RootKey::CurrentUser && currentUser_ ? currentUser_.Get() : ToHkey(root);
}

std::unique_ptr<RegistryKey> Win32RegistryStore::OpenKey(RootKey root, const std::string& path,
                                                         KeyAccess access, StoreStatus& status) {
    UniqueHKey key;
    REGSAM sam = access == KeyAccess::Read ? kReadAccess : kWriteAccess;
    const LONG opened = RegOpenKeyExW(Root(root), ToWide(path).c_str(), 0, sam, key.Put());
    status = access == KeyAccess::Write ? WriteOutcome(opened) : Outcome(opened);
    if (opened == ERROR_FILE_NOT_FOUND || opened == ERROR_PATH_NOT_FOUND) status = StoreStatus::Missing;
    if (status != StoreStatus::Done) return nullptr;
    return std::make_unique<Win32RegistryKey>(std::move(key));
}

std::unique_ptr<RegistryKey> Win32RegistryStore::CreateKey(RootKey root, const std::string& path,
                                                           const std::string& keyClass, StoreStatus& result) {
    UniqueHKey key;
    DWORD disposition = 0;
    // RegCreateKeyExW takes a writable class pointer in mingw's headers; it does not write through it.
    std::wstring classText = ToWide(keyClass);
    LONG status = RegCreateKeyExW(Root(root), ToWide(path).c_str(), 0, classText.data(),
                                  REG_OPTION_NON_VOLATILE, kWriteAccess, nullptr, key.Put(), &disposition);
    result = WriteOutcome(status);
    if (status != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32RegistryKey>(std::move(key));
}

bool Win32RegistryStore::DeleteKey(RootKey root, const std::string& path) {
    return RegDeleteKeyW(Root(root), ToWide(path).c_str()) == ERROR_SUCCESS;
}

}  // namespace velmora::win32
