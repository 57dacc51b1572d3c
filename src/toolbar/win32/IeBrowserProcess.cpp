#include "toolbar/win32/IeBrowserProcess.h"

#include "shared/win32/Handles.h"
#include "shared/win32/Win32RegistryStore.h"
#include "shared/win32/WinInclude.h"
#include "toolbar/win32/ShellTexts.h"

namespace velmora::toolbar::shell {
namespace {

using IsProtectedModeProcessFunction = HRESULT(WINAPI*)(BOOL*);
using GetWriteableHkcuFunction = HRESULT(WINAPI*)(HKEY*);

// Internet Explorer 7 and later is ieframe.dll: in its tabs, which host the toolbar, it is loaded already.
// A host without it has no Protected Mode; loading it there by name would only cost time, and would take
// whatever file of that name the host's folder holds.
template <typename Function>
Function FindInBrowser(const char* name) {
    const HMODULE ieframe = GetModuleHandleW(kIeFrameDll);
    if (ieframe == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(ieframe, name)));
}

// The writable part of the user's registry, kept open for as long as the store lives.
class WriteableStore final : public RegistryStore {
  public:
    explicit WriteableStore(HKEY root) : root_(root), store_(root) {}
    using RegistryStore::CreateKey;
    using RegistryStore::OpenKey;
    std::unique_ptr<RegistryKey> OpenKey(RootKey root, const std::string& path, KeyAccess access,
                                         StoreStatus& status) override {
        return store_.OpenKey(root, path, access, status);
    }
    std::unique_ptr<RegistryKey> CreateKey(RootKey root, const std::string& path, const std::string& keyClass,
                                           StoreStatus& status) override {
        return store_.CreateKey(root, path, keyClass, status);
    }
    bool DeleteKey(RootKey root, const std::string& path) override { return store_.DeleteKey(root, path); }

  private:
    win32::UniqueHKey root_;
    win32::Win32RegistryStore store_;
};

}  // namespace

ProtectedModeAnswer IeBrowserProcess::IsProtectedModeProcess() {
    const auto ask = FindInBrowser<IsProtectedModeProcessFunction>(kIsProtectedModeProcess);
    BOOL isProtected = FALSE;
    if (ask == nullptr || FAILED(ask(&isProtected))) return ProtectedModeAnswer::Unknown;
    return isProtected ? ProtectedModeAnswer::Protected : ProtectedModeAnswer::NotProtected;
}

std::unique_ptr<RegistryStore> IeBrowserProcess::WriteableUserStore() {
    const auto ask = FindInBrowser<GetWriteableHkcuFunction>(kGetWriteableHkcu);
    HKEY root = nullptr;
    if (ask == nullptr || FAILED(ask(&root)) || root == nullptr) return nullptr;
    return std::make_unique<WriteableStore>(root);
}

}  // namespace velmora::toolbar::shell
