#pragma once
// The test band's identity and the names of its log functions.
#include "shared/win32/WinInclude.h"

namespace velmora::testband {

// {6F1C2B7E-3D4A-4F5B-9C8D-1E2F3A4B5C6D}
inline constexpr CLSID kClsid = {
    0x6f1c2b7e, 0x3d4a, 0x4f5b, {0x9c, 0x8d, 0x1e, 0x2f, 0x3a, 0x4b, 0x5c, 0x6d}};
// A registered class whose creation always fails. {6F1C2B7E-3D4A-4F5B-9C8D-1E2F3A4B5C6E}
inline constexpr CLSID kFailingClsid = {
    0x6f1c2b7e, 0x3d4a, 0x4f5b, {0x9c, 0x8d, 0x1e, 0x2f, 0x3a, 0x4b, 0x5c, 0x6e}};

inline constexpr wchar_t kProgId[] = L"Velmora.TestBand";
inline constexpr wchar_t kFailingProgId[] = L"Velmora.FailingBand";
inline constexpr wchar_t kDllName[] = L"VelmoraTestBand.dll";

// extern "C" int TestBandLog(wchar_t* buffer, int size): the calls recorded so far, one per line
// ("<band number>:<call>"); returns the length needed (without the final NUL).
inline constexpr char kLogFunction[] = "TestBandLog";
// extern "C" void TestBandClearLog(void)
inline constexpr char kClearFunction[] = "TestBandClearLog";
// extern "C" long TestBandObjects(void): bands alive
inline constexpr char kObjectsFunction[] = "TestBandObjects";

}  // namespace velmora::testband
