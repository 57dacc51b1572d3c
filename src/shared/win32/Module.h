#pragma once
// The module this code is linked into: the DLL when it is part of one, the executable otherwise. Files,
// libraries, type libraries and window classes belong to it, not to whatever program hosts it.
#include "shared/win32/WinInclude.h"

#include <string>

namespace velmora::win32 {

HMODULE ThisModule();
// The full path of a module (null: ThisModule()).
std::wstring ModulePath(HMODULE module = nullptr);
// The folder of ThisModule(), without the trailing backslash.
std::wstring ThisModuleFolder();
// The same as the core's text (UTF-8).
std::string ThisModuleFolderUtf8();

}  // namespace velmora::win32
