#include "engine/win32/adapters/Win32MessageBox.h"

#include "shared/win32/WinInclude.h"

namespace velmora::engine::win32 {

void Win32MessageBox::Show(const std::string& text, const std::string& title) {
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK);
}

}  // namespace velmora::engine::win32
