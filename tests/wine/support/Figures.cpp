/*
 * Gathers resource counts of a process and coordinates marks with the run script. FiguresOf tries
 * the system calls first and counts by other means where they give nothing. Handles come from the
 * system's handle list when GetProcessHandleCount gives 0. Threads come from a toolhelp snapshot,
 * and windows from walking top-level and message-only windows with all their descendants.
 * FormatFigures renders the counts as one line in KB. MarkAndCollect prints a mark, then keeps
 * this thread's messages running while it rereads the shared figures file, until the script has
 * finished that mark.
 */
#include "Figures.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "Automation.h"
#include "Programs.h"

namespace velmora::winetest {

namespace {

// A thread snapshot holds the threads of every process whatever the process ID argument, so the
// owner is checked per entry; a failed snapshot gives 0.
DWORD ThreadsOf(DWORD processId) {
    win32::UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    DWORD count = 0;
    if (!snapshot || !Thread32First(snapshot.Get(), &entry)) return 0;
    do {
        if (entry.th32OwnerProcessID == processId) ++count;
    } while (Thread32Next(snapshot.Get(), &entry));
    return count;
}

constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// NtQuerySystemInformation is looked up in ntdll at run time; when it is not exported the count is
// 0.
DWORD HandlesOf(DWORD processId) {
    using Query = LONG(WINAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) return 0;
    // Starts with a 1 MiB buffer and retries at most six times.
    std::vector<BYTE> buffer(1 << 20);
    for (int attempt = 0; attempt < 6; ++attempt) {
        ULONG needed = 0;
        const LONG status =
            query(SystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            // Grows to the larger of the size asked plus 4096 and double the current size, since
            // the list can grow between calls. Example: 3,000,000 needed with 1 MiB gives
            // max(3,004,096, 2,097,152) = 3,004,096 bytes.
            buffer.resize(std::max<size_t>(needed + 4096, buffer.size() * 2));
            continue;
        }
        // Any other failure status gives 0, as running out of attempts does.
        if (status < 0) return 0;
        const auto* info = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
        DWORD count = 0;
        // Counts the entries whose owner is the process.
        for (ULONG i = 0; i < info->Count; ++i) count += info->Handle[i].OwnerPid == processId;
        return count;
    }
    return 0;
}

// The running count passed through the enumeration callbacks' LPARAM.
struct WindowCount {
    DWORD processId;
    DWORD count;
};

// Returning TRUE keeps the enumeration going over every window.
BOOL CALLBACK CountChild(HWND window, LPARAM counting) {
    auto* windows = reinterpret_cast<WindowCount*>(counting);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    windows->count += owner == windows->processId;
    return TRUE;
}

// A window and its descendants (EnumChildWindows goes down every level).
BOOL CALLBACK CountTree(HWND window, LPARAM counting) {
    // EnumChildWindows does not pass the parent itself, so the parent is counted first.
    CountChild(window, counting);
    EnumChildWindows(window, CountChild, counting);
    return TRUE;
}

DWORD WindowsOf(DWORD processId) {
    WindowCount windows{processId, 0};
    EnumWindows(CountTree, reinterpret_cast<LPARAM>(&windows));
    // EnumWindows leaves out message-only windows, so they are walked separately through
    // HWND_MESSAGE.
    for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
        CountTree(window, reinterpret_cast<LPARAM>(&windows));
    }
    return windows.count;
}

// The lines of the figures file that belong to this mark; done tells whether the script has finished it.
std::vector<std::string> LinesOfMark(const std::string& content, const std::string& name, bool& done) {
    std::vector<std::string> lines;
    std::istringstream in(content);
    const std::string prefix = name + " ";
    done = false;
    for (std::string line; std::getline(in, line);) {
        // Drops a carriage return so files written with CRLF line ends match too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Starts-with test; the space in the prefix keeps mark "warm" from taking the lines of
        // "warmup".
        if (line.rfind(prefix, 0) != 0) continue;
        const std::string rest = line.substr(prefix.size());
        // The "done" line only sets the flag; the lines before and after it for this mark are
        // still kept.
        if (rest == "done") {
            done = true;
        } else {
            lines.push_back(rest);
        }
    }
    return lines;
}

}  // namespace

WindowsFigures FiguresOf(HANDLE process, DWORD processId) {
    WindowsFigures figures;
    GetProcessHandleCount(process, &figures.handles);
    // A count of 0 sends the handle count to the walk over the system's handle list.
    if (figures.handles == 0) figures.handles = HandlesOf(processId);
    figures.windows = WindowsOf(processId);
    figures.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    figures.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX counters{};
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof(counters))) {
        figures.workingSet = counters.WorkingSetSize;
        // The EX counters are filled because their full size is passed; a PrivateUsage of 0 falls
        // back to the pagefile usage.
        figures.privateBytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    }
    figures.threads = ThreadsOf(processId);
    return figures;
}

std::string FormatFigures(const WindowsFigures& figures) {
    char text[240];
    // snprintf cuts the line off at 239 characters if the figures ever run longer.
    std::snprintf(
        text, sizeof(text),
        "handles %lu, windows %lu, GDI %lu, USER %lu, working set %zu KB, private %zu KB, threads %lu",
        static_cast<unsigned long>(figures.handles), static_cast<unsigned long>(figures.windows),
        static_cast<unsigned long>(figures.gdiObjects), static_cast<unsigned long>(figures.userObjects),
        figures.workingSet / 1024, figures.privateBytes / 1024, static_cast<unsigned long>(figures.threads));
    return text;
}

std::vector<std::string> MarkAndCollect(const std::string& name, const std::wstring& figuresFile,
                                        DWORD timeoutMs) {
    std::printf("mark: %s\n", name.c_str());
    // Flushed so the script sees the mark at once, before the wait begins.
    std::fflush(stdout);
    std::vector<std::string> lines;
    // Without a figures file the mark is printed and nothing is waited for.
    if (figuresFile.empty()) return lines;
    PumpUntil(
        [&] {
            bool done = false;
            const auto content = ReadSharedFile(figuresFile);
            if (content) lines = LinesOfMark(*content, name, done);
            return done;
        },
        timeoutMs);
    return lines;
}

}  // namespace velmora::winetest
