#pragma once
// A window procedure installed with SetWindowLongPtr(GWLP_WNDPROC) travels as a LONG_PTR, and a cast to
// LONG_PTR takes any function's address. Taking a WNDPROC here makes the 32-bit compiler refuse a
// procedure without the system's calling convention (stdcall on x86; on x64 there is only one, so the
// 64-bit build cannot tell).
#include "shared/win32/WinInclude.h"

namespace velmora::win32 {

inline LONG_PTR ProcedureValue(WNDPROC procedure) {
    return reinterpret_cast<LONG_PTR>(procedure);
}

}  // namespace velmora::win32
