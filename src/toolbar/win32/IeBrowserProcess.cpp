#include "toolbar/win32/IeBrowserProcess.h"

#include "shared/win32/Handles.h"
#include "shared/win32/SystemFunctions.h"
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
    return win32::LoadedFunction<Function>(kIeFrameDll, name);
}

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
    // The writable part of the user's registry, kept open for as long as the store lives.
    return std::make_unique<win32::Win32RegistryStore>(win32::UniqueHKey(root));
}

}  // namespace velmora::toolbar::shell
