#include "shared/win32/SystemFunctions.h"

#include <shlwapi.h>

#include <atomic>
#include <cwchar>

#include "shared/TickCount.h"
#include "shared/win32/Handles.h"
#include "shared/win32/SystemTexts.h"

namespace velmora::win32 {
namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();
using AddMandatoryAceFunction = BOOL(WINAPI*)(PACL, DWORD, DWORD, DWORD, PSID);

bool ReadForcedSwitch() {
    wchar_t value[4] = {};
    const DWORD length = GetEnvironmentVariableW(texts::kAsWindowsXpVariable, value, 4);
    return length == 1 && value[0] == L'1';
}

// GetTickCount widened to 64 bits: the high half counts the wraps seen. Any thread may call it (the
// threads runtime does); a value read before another thread's newer one is read again, so a smaller low
// half means a wrap, never a race.
ULONGLONG WidenedTickCount() {
    static std::atomic<ULONGLONG> last{0};
    ULONGLONG seen = last.load();
    for (;;) {
        const ULONGLONG next = WidenTickCount(seen, GetTickCount());
        if (next == seen || last.compare_exchange_weak(seen, next)) return next;
    }
}

TickCount64Function SystemTickCount64() {
    // Looked up once; null (the fallback) is a valid answer too.
    static const auto function =
        LoadedFunction<TickCount64Function>(texts::kKernel32, texts::kGetTickCount64);
    return function;
}

AddMandatoryAceFunction SystemAddMandatoryAce() {
    static const auto function =
        LoadedFunction<AddMandatoryAceFunction>(texts::kAdvapi32, texts::kAddMandatoryAce);
    return function;
}

}  // namespace

bool WindowsXpPathsForced() {
    static const bool forced = ReadForcedSwitch();
    return forced;
}

FARPROC LoadedModuleFunction(const wchar_t* module, const char* name) {
    if (WindowsXpPathsForced()) return nullptr;
    const HMODULE loaded = GetModuleHandleW(module);
    return loaded == nullptr ? nullptr : GetProcAddress(loaded, name);
}

ULONGLONG TickCount64() {
    const TickCount64Function system = SystemTickCount64();
    return system != nullptr ? system() : WidenedTickCount();
}

bool HasMandatoryLabels() {
    return SystemAddMandatoryAce() != nullptr;
}

BOOL AddMandatoryLabel(ACL* acl, DWORD policy, PSID label) {
    const AddMandatoryAceFunction add = SystemAddMandatoryAce();
    if (add == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return add(acl, ACL_REVISION, 0, policy, label);
}

std::optional<std::wstring> ReadRegistryText(HKEY root, const wchar_t* path, const wchar_t* name) {
    UniqueHKey key;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    // One more character than stored: a value written without its terminating NUL still ends in one.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    value.resize(wcsnlen(value.c_str(), bytes / sizeof(wchar_t)));
    return value;
}

LONG DeleteRegistryTree(HKEY root, const wchar_t* path) {
    return static_cast<LONG>(SHDeleteKeyW(root, path));
}

}  // namespace velmora::win32
