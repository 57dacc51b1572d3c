#include "engine/win32/adapters/Win32MessageBox.h"

#include "shared/win32/WideText.h"
#include "shared/win32/WinInclude.h"

namespace velmora::engine::win32 {

void Win32MessageBox::Show(const std::string& text, const std::string& title) {
    MessageBoxW(nullptr, velmora::win32::ToWide(text).c_str(), velmora::win32::ToWide(title).c_str(), MB_OK);
}

}  // namespace velmora::engine::win32
