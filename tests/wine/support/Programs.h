#pragma once
// Starting the Windows programs of a test run (the engine, the baseline of the benchmarks) and reading the
// files they keep open.
#include "shared/win32/WinInclude.h"

#include "shared/win32/Handles.h"

#include <optional>
#include <string>

namespace velmora::winetest {

// The two servers' program files, as the process list names them.
inline constexpr wchar_t kEngineExe[] = L"Ospry.exe";
inline constexpr wchar_t kManagerExe[] = L"Osprycon.exe";

struct StartedProgram {
    win32::UniqueKernelHandle process;
    win32::UniqueKernelHandle thread;
    DWORD threadId = 0;
};

// Starts exe with the arguments after its quoted path; nothing when it cannot be started.
std::optional<StartedProgram> StartProgram(const std::wstring& exe, const std::wstring& arguments);

// Runs exe to its end; its exit code, or failureCode when it cannot start or outlives timeoutMs.
DWORD RunProgram(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs, DWORD failureCode);

// The whole content of a file that another process may hold open for writing; nothing when it cannot be
// opened.
std::optional<std::string> ReadSharedFile(const std::wstring& path);

}  // namespace velmora::winetest
