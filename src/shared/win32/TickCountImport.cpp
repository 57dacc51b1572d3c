// The import slot of GetTickCount64 (Vista and later), filled by Velmora itself. The threads runtime that
// the toolchain links statically (libwinpthread) calls GetTickCount64 through this slot; a binary that
// took the slot from kernel32's import library would import the function, and Windows XP's loader would
// refuse to start it. This object is linked into every shipped binary, ahead of every library, so the
// linker takes this definition and never kernel32's; the slot points at TickCount64, which asks for
// GetTickCount64 at run time and counts GetTickCount's wraps where Windows lacks it.
#include "shared/win32/SystemFunctions.h"

namespace {

ULONGLONG WINAPI TickCount64ForRuntime() {
    return velmora::win32::TickCount64();
}

}  // namespace

// The slot's name as the import library spells it: __imp_ and the function's symbol (stdcall-decorated
// on 32 bits).
#if defined(__i386__)
#define VELMORA_TICK_COUNT_SLOT "__imp__GetTickCount64@0"
#else
#define VELMORA_TICK_COUNT_SLOT "__imp_GetTickCount64"
#endif

extern "C" {
extern ULONGLONG(WINAPI* const velmoraTickCount64Slot)() __asm__(VELMORA_TICK_COUNT_SLOT);
__attribute__((used))
ULONGLONG(WINAPI* const velmoraTickCount64Slot)() __asm__(VELMORA_TICK_COUNT_SLOT) = TickCount64ForRuntime;
}
