#pragma once
// Time-stamped lines on standard output.
#include "shared/win32/WinInclude.h"

#include <string>

namespace velmora::demo {

// Milliseconds since the demonstration began.
double Elapsed();
// One line, after the time stamp; printf formatting.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A window handle as the engine holds it: 32 bits.
unsigned long HandleNumber(HWND window);
// Automation text in the ANSI code page.
std::string Narrow(const std::wstring& text);

}  // namespace velmora::demo
