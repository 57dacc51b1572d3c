#pragma once
// The settings store over the wide advapi32 registry functions (the core's text is UTF-8).
#include "platform/RegistryStore.h"
#include "shared/win32/Handles.h"
#include "shared/win32/WinInclude.h"

namespace velmora::win32 {

class Win32RegistryStore final : public RegistryStore {
  public:
    Win32RegistryStore() = default;
    // A store whose RootKey::CurrentUser is the open key currentUser, kept open as long as the store lives,
    // as for the part of the user's registry a Protected Mode browser may write.
    explicit Win32RegistryStore(UniqueHKey currentUser) : currentUser_(std::move(currentUser)) {}

    using RegistryStore::CreateKey;
    using RegistryStore::OpenKey;
    std::unique_ptr<RegistryKey> OpenKey(RootKey root, const std::string& path, KeyAccess access,
                                         StoreStatus& status) override;
    std::unique_ptr<RegistryKey> CreateKey(RootKey root, const std::string& path, const std::string& keyClass,
                                           StoreStatus& status) override;
    bool DeleteKey(RootKey root, const std::string& path) override;

  private:
    HKEY Root(RootKey root) const;

    UniqueHKey currentUser_;
};

}  // namespace velmora::win32
