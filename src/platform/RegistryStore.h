#pragma once
// Port: the registry as the settings store needs it. Names compare without regard to letter case.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velmora {

// Predefined root keys, as their 32-bit handle values.
enum class RootKey : uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
};

// Registry type codes.
enum RegistryType : int32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegDwordBigEndian = 5,
    kRegMultiSz = 7,
};

// Raw data of one value: its type and its bytes, one char per byte.
struct RawValue {
    int32_t type = kRegNone;
    std::string data;
};

// What became of an open or a query: done, the key or value is not there, or the store could not answer
// (no rights, a failure of the moment). A missing setting has its fallback; a failed read is no missing
// setting and must not be taken for one. Writes, and opening a key for writing, tell Denied (the store
// refuses this process the write, as it does a browser at low integrity) from any other failure, so that
// the caller can take another path; reads never answer Denied.
enum class StoreStatus { Done, Missing, Failed, Denied };

// An open key; closing it is destroying it, so no path can leak a key.
class RegistryKey {
  public:
    virtual ~RegistryKey() = default;
    // The value's type and data, or nothing when the value does not exist or cannot be read; status says
    // which.
    virtual std::optional<RawValue> QueryValue(const std::string& name, StoreStatus& status) = 0;
    // The key's class text, or nothing when it cannot be read.
    virtual std::optional<std::string> QueryClass() = 0;
    // status: Done, Denied or Failed.
    virtual bool SetValue(const std::string& name, const RawValue& value, StoreStatus& status) = 0;
    bool SetValue(const std::string& name, const RawValue& value) {
        StoreStatus status = StoreStatus::Done;
        return SetValue(name, value, status);
    }
    virtual bool DeleteValue(const std::string& name) = 0;
};

enum class KeyAccess { Read, Write };

class RegistryStore {
  public:
    virtual ~RegistryStore() = default;
    // Opens an existing key; nothing when it does not exist or cannot be opened, and status says which.
    virtual std::unique_ptr<RegistryKey> OpenKey(RootKey root, const std::string& path, KeyAccess access,
                                                 StoreStatus& status) = 0;
    // For callers to whom a missing key and a failed open are the same.
    std::unique_ptr<RegistryKey> OpenKey(RootKey root, const std::string& path, KeyAccess access) {
        StoreStatus status = StoreStatus::Done;
        return OpenKey(root, path, access, status);
    }
    // Opens the key, creating it and every missing parent with the given class text; nothing when it
    // cannot, and status says why (Denied or Failed).
    virtual std::unique_ptr<RegistryKey> CreateKey(RootKey root, const std::string& path,
                                                   const std::string& keyClass, StoreStatus& status) = 0;
    std::unique_ptr<RegistryKey> CreateKey(RootKey root, const std::string& path,
                                           const std::string& keyClass) {
        StoreStatus status = StoreStatus::Done;
        return CreateKey(root, path, keyClass, status);
    }
    // Deletes a key that has no sub-keys.
    virtual bool DeleteKey(RootKey root, const std::string& path) = 0;
};

}  // namespace velmora
