#pragma once
// The class the COM-serving baseline registers with COM only (never in the registry) and the benchmark
// connects to, so that the baseline carries the same Wine RPC machinery as a connected engine.
#include "shared/win32/WinInclude.h"

#include <guiddef.h>

namespace velmora::bench {

// {5D0C3C43-6F0B-4C7B-9E55-2A1D6B1E7F10}
inline constexpr CLSID kIdleClass = {
    0x5d0c3c43, 0x6f0b, 0x4c7b, {0x9e, 0x55, 0x2a, 0x1d, 0x6b, 0x1e, 0x7f, 0x10}};

}  // namespace velmora::bench
