/*
 * Starts the programs of a test run and reads files that other processes keep open. StartProgram
 * hands back owned process and thread handles. RunProgram builds on it, waiting for the end and
 * reading the exit code. ReadSharedFile opens with every share mode and reads to the end.
 */
#include "Programs.h"

namespace velmora::winetest {

std::optional<StartedProgram> StartProgram(const std::wstring& exe, const std::wstring& arguments) {
    // The path is quoted so that a path with spaces stays the first argument; the buffer stays
    // mutable because CreateProcessW may write to it.
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return std::nullopt;
    }
    return StartedProgram{win32::UniqueKernelHandle(started.hProcess),
                          win32::UniqueKernelHandle(started.hThread), started.dwThreadId};
}

DWORD RunProgram(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs, DWORD failureCode) {
    std::optional<StartedProgram> program = StartProgram(exe, arguments);
    if (!program) return failureCode;
    DWORD code = failureCode;
    // When the wait times out the program is left running and failureCode is returned; the handles
    // close when program goes out of scope.
    if (WaitForSingleObject(program->process.Get(), timeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(program->process.Get(), &code);
    }
    return code;
}

std::optional<std::string> ReadSharedFile(const std::wstring& path) {
    win32::UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    // Ends at end of file, where zero bytes are read, or at a read error; either way the content
    // read so far is returned.
    while (ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        content.append(buffer, read);
    return content;
}

}  // namespace velmora::winetest
