#pragma once
// The type library embedded in a module as its TYPELIB resource.
#include "shared/win32/WinInclude.h"

#include <oaidl.h>

#include <wrl/client.h>

#include <string>

namespace velmora::com {

// The full path of a module (null: the running executable).
std::wstring ModulePath(HMODULE module = nullptr);

// Loads the module's own type library without registering it; null on failure.
Microsoft::WRL::ComPtr<ITypeLib> LoadModuleTypeLibrary(HMODULE module = nullptr);

// The type description of one interface or class of the library; null when it has none.
Microsoft::WRL::ComPtr<ITypeInfo> TypeInfoOf(ITypeLib* library, REFGUID guid);

}  // namespace velmora::com
