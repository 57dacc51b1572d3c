/*
 * Installs an unhandled-exception filter that turns a crash into a report on stderr followed by
 * the end of the process. Report prints the exception code and thread, for an access violation
 * also the kind of access and its address, then hands the crashing thread's context to PrintStack.
 * On x86-64, PrintStack walks real frames with the unwind tables, up to 40 of them. On x86 it
 * scans the stack words up to the end of the stack's memory region and prints up to 24 that fall
 * inside a loaded module. Every address is printed through PrintAddress as module path plus
 * offset.
 */
#include "CrashReport.h"

#include "shared/win32/WinInclude.h"

#include <cstdint>
#include <cstdio>

namespace velmora::winetest {

namespace {

// The lookup does not add a module reference, so nothing has to be freed. When no module holds the
// address, the path stays "?" and the module stays null, so the offset printed is the address
// itself. Example: 0x140001234 in a module based at 0x140000000 prints "+0x1234".
void PrintAddress(const char* what, DWORD64 address) {
    HMODULE module = nullptr;
    char path[MAX_PATH] = "?";
    if (GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(address)), &module)) {
        GetModuleFileNameA(module, path, MAX_PATH);
    }
    std::fprintf(stderr, "  %s 0x%llx  %s+0x%llx\n", what, static_cast<unsigned long long>(address), path,
                 static_cast<unsigned long long>(address - reinterpret_cast<uintptr_t>(module)));
}

#if defined(__x86_64__)
// Unwinds with the functions' unwind tables.
void PrintStack(CONTEXT context) {
    // The cap of 40 frames bounds the walk; a Rip of 0 ends it when the unwind reaches a frame
    // with no return address.
    for (int frame = 0; frame < 40 && context.Rip != 0; ++frame) {
        PrintAddress(frame == 0 ? "at  " : "from", context.Rip);
        DWORD64 base = 0;
        RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &base, nullptr);
        if (function == nullptr) {
            // A leaf function: the return address is on top of the stack.
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            // Pops the return address as a ret would, so the next frame starts with the caller's
            // Rsp.
            context.Rsp += 8;
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisher = 0;
        // Rewrites context in place to the caller's registers; the next loop turn prints the new
        // Rip.
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData, &establisher,
                         nullptr);
    }
}
#else
// x86 has no unwind tables and the optimised code no frame chain: the words near the top of the stack
// that point into a loaded module are the likely return addresses.
void PrintStack(const CONTEXT& context) {
    PrintAddress("at  ", context.Eip);
    const auto* stack = reinterpret_cast<const DWORD*>(context.Esp);
    MEMORY_BASIC_INFORMATION region = {};
    // The region holding the stack pointer gives the stack's end, so the scan never reads beyond
    // that mapped region.
    if (VirtualQuery(stack, &region, sizeof(region)) == 0) return;
    const auto* end =
        reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize);
    int shown = 0;
    for (const DWORD* word = stack; word < end && shown < 24; ++word) {
        HMODULE module = nullptr;
        // Words that are not an address inside a loaded module are skipped and do not count toward
        // the 24 shown.
        if (*word < 0x10000 ||
            !GetModuleHandleExA(
                GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(*word)), &module)) {
            continue;
        }
        PrintAddress("stk?", *word);
        ++shown;
    }
}
#endif

// Prints "write" for any nonzero first parameter and "read" for zero; the second parameter is the
// address accessed.
LONG WINAPI Report(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    std::fprintf(stderr, "crash: exception 0x%08lx in thread 0x%lx", record.ExceptionCode,
                 GetCurrentThreadId());
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        std::fprintf(stderr, ", %s of 0x%llx", record.ExceptionInformation[0] ? "write" : "read",
                     static_cast<unsigned long long>(record.ExceptionInformation[1]));
    }
    std::fprintf(stderr, "\n");
    PrintStack(*exception->ContextRecord);
    // The process is terminated without the runtime's cleanup, so buffered stderr output has to be
    // flushed first or it is lost.
    std::fflush(stderr);
    // The exception code becomes the exit code, so the run script sees it as the program's
    // failure.
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void InstallCrashReport() {
    SetUnhandledExceptionFilter(Report);
}

}  // namespace velmora::winetest
