#pragma once
// <windows.h> for code that also sees the core's headers: the core has names that windows.h defines as
// macros (MessageBox is the port of the message box), which would rename them in this translation unit
// only. Include this instead of <windows.h>, and call the A functions by their full names.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef MessageBox
