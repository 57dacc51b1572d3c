#pragma once
// The settings store over the single-byte advapi32 registry functions.
#include "platform/RegistryStore.h"

namespace velmora::win32 {

class Win32RegistryStore final : public RegistryStore {
  public:
    using RegistryStore::CreateKey;
    using RegistryStore::OpenKey;
    std::unique_ptr<RegistryKey> OpenKey(RootKey root, const std::string& path, KeyAccess access,
                                         StoreStatus& status) override;
    std::unique_ptr<RegistryKey> CreateKey(RootKey root, const std::string& path, const std::string& keyClass,
                                           StoreStatus& status) override;
    bool DeleteKey(RootKey root, const std::string& path) override;
};

}  // namespace velmora::win32
