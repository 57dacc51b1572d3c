#pragma once
// The registry in memory, with the Windows semantics the store relies on: names compare without regard to
// case, values keep their type, a key has a class text, and only a key without sub-keys can be deleted.
#include <map>
#include <optional>
#include <string>

#include "platform/RegistryStore.h"

namespace velmora::fakes {

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class MemoryRegistryStore : public RegistryStore {
  public:
    struct Key {
        std::string keyClass;
        std::map<std::string, RawValue, NoCaseLess> values;
    };

    using RegistryStore::CreateKey;
    using RegistryStore::OpenKey;
    std::unique_ptr<RegistryKey> OpenKey(RootKey root, const std::string& path, KeyAccess access,
                                         StoreStatus& status) override;
    std::unique_ptr<RegistryKey> CreateKey(RootKey root, const std::string& path, const std::string& keyClass,
                                           StoreStatus& status) override;
    bool DeleteKey(RootKey root, const std::string& path) override;

    // Test access to what is stored.
    bool HasKey(RootKey root, const std::string& path) const;
    std::optional<RawValue> Value(RootKey root, const std::string& path, const std::string& name) const;
    std::optional<std::string> Text(RootKey root, const std::string& path, const std::string& name) const;
    void SetRaw(RootKey root, const std::string& path, const std::string& name, RawValue value);
    void SetText(RootKey root, const std::string& path, const std::string& name, const std::string& text);
    size_t ValueCount(RootKey root, const std::string& path) const;
    // Every value of the key, name to data; empty when the key does not exist.
    std::map<std::string, std::string, NoCaseLess> Contents(RootKey root, const std::string& path) const;
    const std::string* KeyClass(RootKey root, const std::string& path) const;

    // When set, creating keys, opening them for writing and writing values fail with the status Denied, as
    // with no rights; keys at or below writableBelow (when not empty) stay writable, as a browser at low
    // integrity may still write its own corner of the registry.
    bool denyWrites = false;
    std::string writableBelow;
    bool Refuses(const std::string& path) const;
    // Fault injection: the failCall-th call of the store or of a key it opened (open, create, delete, query,
    // set, delete value) fails, an open or a query with the status Failed; 0 fails none. calls counts them
    // all.
    int failCall = 0;
    int calls = 0;
    bool FailsNow() { return ++calls == failCall; }

  private:
    using KeyName = std::pair<uint32_t, std::string>;
    struct KeyNameLess {
        bool operator()(const KeyName& a, const KeyName& b) const;
    };
    static KeyName Name(RootKey root, const std::string& path);
    Key* Find(RootKey root, const std::string& path);
    const Key* Find(RootKey root, const std::string& path) const;

    std::map<KeyName, Key, KeyNameLess> keys_;
};

}  // namespace velmora::fakes
