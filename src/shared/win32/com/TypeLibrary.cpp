#include "shared/win32/com/TypeLibrary.h"

namespace velmora::com {

std::wstring ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

Microsoft::WRL::ComPtr<ITypeLib> LoadModuleTypeLibrary(HMODULE module) {
    Microsoft::WRL::ComPtr<ITypeLib> library;
    const std::wstring path = ModulePath(module);
    if (path.empty() || FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library))) return nullptr;
    return library;
}

Microsoft::WRL::ComPtr<ITypeInfo> TypeInfoOf(ITypeLib* library, REFGUID guid) {
    Microsoft::WRL::ComPtr<ITypeInfo> info;
    if (library == nullptr || FAILED(library->GetTypeInfoOfGuid(guid, &info))) return nullptr;
    return info;
}

}  // namespace velmora::com
