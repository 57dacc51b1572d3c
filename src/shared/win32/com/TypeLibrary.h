#pragma once
// The type library embedded in a module as its TYPELIB resource.
#include "shared/win32/WinInclude.h"

#include <oaidl.h>

#include <wrl/client.h>

#include <string>

#include "shared/win32/Module.h"

namespace velmora::com {

// Loads the module's own type library without registering it (null module: the module holding this
// code); null on failure.
Microsoft::WRL::ComPtr<ITypeLib> LoadModuleTypeLibrary(HMODULE module = nullptr);

// The type description of one interface or class of the library; null when it has none.
Microsoft::WRL::ComPtr<ITypeInfo> TypeInfoOf(ITypeLib* library, REFGUID guid);

}  // namespace velmora::com
