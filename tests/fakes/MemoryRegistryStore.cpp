/*
 * An in-memory registry behind the RegistryStore port: keys live in one std::map ordered by root
 * and then case-insensitive path, and the MemoryKey handles it hands out read and write the value
 * maps of those entries directly. Every public store call and every key call, except the class
 * query, passes through FailsNow, so failCall can make any one of them fail. Writes also pass
 * through Refuses, which applies denyWrites and writableBelow. The test helpers at the end read
 * and seed the same map without those checks, except SetRaw, which goes through CreateKey.
 */
#include "fakes/MemoryRegistryStore.h"

#include "shared/StringUtil.h"

namespace velmora::fakes {
namespace {

// A handle on one stored key; it keeps a reference into the store's map, which stays valid while
// the key stays there because std::map never moves its nodes.
class MemoryKey : public RegistryKey {
  public:
    MemoryKey(MemoryRegistryStore::Key& key, std::string path, KeyAccess access, MemoryRegistryStore& store)
        : key_(key), path_(std::move(path)), access_(access), store_(store) {}

    // The status is set before each check so that an early return leaves the status of the check
    // that stopped it: Failed, then Missing, then Done.
    std::optional<RawValue> QueryValue(const std::string& name, StoreStatus& status) override {
        status = StoreStatus::Failed;
        if (store_.FailsNow()) return std::nullopt;
        status = StoreStatus::Missing;
        auto it = key_.values.find(name);
        if (it == key_.values.end()) return std::nullopt;
        status = StoreStatus::Done;
        return it->second;
    }
    std::optional<std::string> QueryClass() override { return key_.keyClass; }
    bool SetValue(const std::string& name, const RawValue& value, StoreStatus& status) override {
        status = StoreStatus::Failed;
        // A handle opened for reading refuses every write with Failed, not Denied; only a write
        // handle reaches the Refuses check.
        if (store_.FailsNow() || access_ != KeyAccess::Write) return false;
        status = StoreStatus::Denied;
        if (store_.Refuses(path_)) return false;
        key_.values[name] = value;
        status = StoreStatus::Done;
        return true;
    }
    bool DeleteValue(const std::string& name) override {
        if (store_.FailsNow() || access_ != KeyAccess::Write) return false;
        // True only when the name existed; deleting a missing value returns false and reports no
        // status.
        return key_.values.erase(name) == 1;
    }

  private:
    MemoryRegistryStore::Key& key_;
    std::string path_;
    KeyAccess access_;
    MemoryRegistryStore& store_;
};

}  // namespace

// Both sides are upper-cased before comparing, so "Start Page" and "START PAGE" are the same name.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return ToUpper(a) < ToUpper(b);
}

bool MemoryRegistryStore::KeyNameLess::operator()(const KeyName& a, const KeyName& b) const {
    // Keys under different roots never compare equal, even with the same path text.
    if (a.first != b.first) return a.first < b.first;
    return NoCaseLess{}(a.second, b.second);
}

// Trailing backslashes are stripped, so "Software\X\\" and "Software\X" name the same key.
MemoryRegistryStore::KeyName MemoryRegistryStore::Name(RootKey root, const std::string& path) {
    std::string clean = path;
    while (!clean.empty() && clean.back() == '\\') clean.pop_back();
    return {static_cast<uint32_t>(root), clean};
}

MemoryRegistryStore::Key* MemoryRegistryStore::Find(RootKey root, const std::string& path) {
    auto it = keys_.find(Name(root, path));
    return it == keys_.end() ? nullptr : &it->second;
}

const MemoryRegistryStore::Key* MemoryRegistryStore::Find(RootKey root, const std::string& path) const {
    auto it = keys_.find(Name(root, path));
    return it == keys_.end() ? nullptr : &it->second;
}

std::unique_ptr<RegistryKey> MemoryRegistryStore::OpenKey(RootKey root, const std::string& path,
                                                          KeyAccess access, StoreStatus& status) {
    // The lookup happens before FailsNow, but the failure check still wins: an injected fault
    // reports Failed even for a missing key.
    Key* key = Find(root, path);
    status = StoreStatus::Failed;
    if (FailsNow()) return nullptr;
    status = StoreStatus::Missing;
    if (!key) return nullptr;
    status = StoreStatus::Denied;
    // Opening for reading is never denied, whatever denyWrites says.
    if (access == KeyAccess::Write && Refuses(path)) return nullptr;
    status = StoreStatus::Done;
    return std::make_unique<MemoryKey>(*key, Name(root, path).second, access, *this);
}

std::unique_ptr<RegistryKey> MemoryRegistryStore::CreateKey(RootKey root, const std::string& path,
                                                            const std::string& keyClass,
                                                            StoreStatus& status) {
    status = StoreStatus::Failed;
    if (FailsNow()) return nullptr;
    std::string clean = Name(root, path).second;
    status = StoreStatus::Denied;
    if (Refuses(clean)) return nullptr;
    status = StoreStatus::Done;
    // Every missing parent is created too.
    for (size_t pos = 0; pos != std::string::npos;) {
        pos = clean.find('\\', pos + 1);
        std::string part = clean.substr(0, pos);
        // Walks each prefix ending at a backslash, then the whole path: "A\B\C" gives "A", "A\B",
        // "A\B\C". Only missing keys are created, with the given class; existing ones keep theirs.
        if (!Find(root, part)) keys_[Name(root, part)] = Key{keyClass, {}};
    }
    return std::make_unique<MemoryKey>(*Find(root, clean), clean, KeyAccess::Write, *this);
}

bool MemoryRegistryStore::Refuses(const std::string& path) const {
    if (!denyWrites) return false;
    // With denyWrites set and no writableBelow, every path is refused.
    if (writableBelow.empty()) return true;
    const std::string below = ToUpper(Name(RootKey::CurrentUser, writableBelow).second);
    const std::string key = ToUpper(Name(RootKey::CurrentUser, path).second);
    // The appended backslash keeps sibling names out: below "Software\Low", the path
    // "software\low\app" is writable but "Software\Lowest" is not. The root plays no part here.
    return !(key == below || key.rfind(below + "\\", 0) == 0);
}

bool MemoryRegistryStore::DeleteKey(RootKey root, const std::string& path) {
    KeyName name = Name(root, path);
    auto it = keys_.find(name);
    // FailsNow is evaluated first, so the call is counted even when the key is missing.
    if (FailsNow() || it == keys_.end()) return false;
    std::string prefix = ToUpper(name.second) + "\\";
    for (const auto& [other, key] : keys_) {
        // Any key under the same root whose path starts with this path plus a backslash is a
        // sub-key, and its presence blocks the delete.
        if (other.first == name.first && ToUpper(other.second).rfind(prefix, 0) == 0) return false;
    }
    keys_.erase(it);
    return true;
}

bool MemoryRegistryStore::HasKey(RootKey root, const std::string& path) const {
    return Find(root, path) != nullptr;
}

std::optional<RawValue> MemoryRegistryStore::Value(RootKey root, const std::string& path,
                                                   const std::string& name) const {
    const Key* key = Find(root, path);
    if (!key) return std::nullopt;
    auto it = key->values.find(name);
    if (it == key->values.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> MemoryRegistryStore::Text(RootKey root, const std::string& path,
                                                     const std::string& name) const {
    auto value = Value(root, path, name);
    if (!value) return std::nullopt;
    // The data is returned whatever the value's type.
    return value->data;
}

void MemoryRegistryStore::SetRaw(RootKey root, const std::string& path, const std::string& name,
                                 RawValue value) {
    // Seeding bypasses denyWrites, so tests can fill keys that the code under test may not write.
    bool saved = denyWrites;
    denyWrites = false;
    CreateKey(root, path, "");
    denyWrites = saved;
    Find(root, path)->values[name] = std::move(value);
}

void MemoryRegistryStore::SetText(RootKey root, const std::string& path, const std::string& name,
                                  const std::string& text) {
    SetRaw(root, path, name, RawValue{kRegSz, text});
}

size_t MemoryRegistryStore::ValueCount(RootKey root, const std::string& path) const {
    const Key* key = Find(root, path);
    return key ? key->values.size() : 0;
}

std::map<std::string, std::string, NoCaseLess> MemoryRegistryStore::Contents(RootKey root,
                                                                             const std::string& path) const {
    std::map<std::string, std::string, NoCaseLess> contents;
    if (const Key* key = Find(root, path)) {
        // Only the data is kept; the value types are dropped.
        for (const auto& [name, value] : key->values) contents[name] = value.data;
    }
    return contents;
}

const std::string* MemoryRegistryStore::KeyClass(RootKey root, const std::string& path) const {
    const Key* key = Find(root, path);
    return key ? &key->keyClass : nullptr;
}

}  // namespace velmora::fakes
