#include "CrashReport.h"

#include "shared/win32/WinInclude.h"

#include <cstdio>

namespace velmora::winetest {

namespace {

void PrintAddress(const char* what, DWORD64 address) {
    HMODULE module = nullptr;
    char path[MAX_PATH] = "?";
    if (GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(address), &module)) {
        GetModuleFileNameA(module, path, MAX_PATH);
    }
    std::fprintf(stderr, "  %s 0x%llx  %s+0x%llx\n", what, static_cast<unsigned long long>(address), path,
                 static_cast<unsigned long long>(address - reinterpret_cast<DWORD64>(module)));
}

LONG WINAPI Report(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    std::fprintf(stderr, "crash: exception 0x%08lx in thread 0x%lx", record.ExceptionCode,
                 GetCurrentThreadId());
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        std::fprintf(stderr, ", %s of 0x%llx", record.ExceptionInformation[0] ? "write" : "read",
                     static_cast<unsigned long long>(record.ExceptionInformation[1]));
    }
    std::fprintf(stderr, "\n");
    CONTEXT context = *exception->ContextRecord;
    for (int frame = 0; frame < 40 && context.Rip != 0; ++frame) {
        PrintAddress(frame == 0 ? "at  " : "from", context.Rip);
        DWORD64 base = 0;
        RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &base, nullptr);
        if (function == nullptr) {
            // A leaf function: the return address is on top of the stack.
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisher = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData, &establisher,
                         nullptr);
    }
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void InstallCrashReport() {
    SetUnhandledExceptionFilter(Report);
}

}  // namespace velmora::winetest
