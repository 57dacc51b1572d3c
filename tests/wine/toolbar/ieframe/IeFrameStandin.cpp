// ieframe.dll as the toolbar suite's own process loads it (the suite's prefix overrides Wine's for the
// suite's program alone; nothing of it ships): Internet Explorer's two answers about its process, so that
// the real toolbar can be run as in a Protected Mode tab. Wine's own ieframe.dll has no
// IEIsProtectedModeProcess, and its processes are never at low integrity.
#include "shared/win32/WinInclude.h"

namespace {

// Set by a test for as long as its browser should be in Protected Mode.
constexpr wchar_t kProtectedModeVariable[] = L"VELMORA_TEST_PROTECTED_MODE";
// Where Internet Explorer lets a Protected Mode tab write under the user's key.
constexpr wchar_t kLowRegistry[] = L"Software\\Microsoft\\Internet Explorer\\LowRegistry";

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI IEIsProtectedModeProcess(BOOL* result) {
    if (result == nullptr) return E_POINTER;
    wchar_t value[8] = {};
    *result = GetEnvironmentVariableW(kProtectedModeVariable, value, 8) > 0 && value[0] == L'1';
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT WINAPI IEGetWriteableHKCU(HKEY* key) {
    if (key == nullptr) return E_POINTER;
    *key = nullptr;
    const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, kLowRegistry, 0, nullptr, 0, KEY_ALL_ACCESS,
                                        nullptr, key, nullptr);
    return HRESULT_FROM_WIN32(status);
}
