#include "shared/win32/com/TypeLibrary.h"

namespace velmora::com {

Microsoft::WRL::ComPtr<ITypeLib> LoadModuleTypeLibrary(HMODULE module) {
    Microsoft::WRL::ComPtr<ITypeLib> library;
    const std::wstring path = win32::ModulePath(module);
    if (path.empty() || FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library))) return nullptr;
    return library;
}

Microsoft::WRL::ComPtr<ITypeInfo> TypeInfoOf(ITypeLib* library, REFGUID guid) {
    Microsoft::WRL::ComPtr<ITypeInfo> info;
    if (library == nullptr || FAILED(library->GetTypeInfoOfGuid(guid, &info))) return nullptr;
    return info;
}

}  // namespace velmora::com
