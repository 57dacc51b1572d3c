#include "Figures.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <sstream>

#include "Automation.h"
#include "Programs.h"

namespace velmora::winetest {

namespace {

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

// The lines of the figures file that belong to this mark; done tells whether the script has finished it.
std::vector<std::string> LinesOfMark(const std::string& content, const std::string& name, bool& done) {
    std::vector<std::string> lines;
    std::istringstream in(content);
    const std::string prefix = name + " ";
    done = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(prefix, 0) != 0) continue;
        const std::string rest = line.substr(prefix.size());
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
    figures.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    figures.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX counters{};
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof(counters))) {
        figures.workingSet = counters.WorkingSetSize;
        figures.privateBytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    }
    figures.threads = ThreadsOf(processId);
    return figures;
}

std::string FormatFigures(const WindowsFigures& figures) {
    char text[200];
    std::snprintf(text, sizeof(text),
                  "handles %lu, GDI %lu, USER %lu, working set %zu KB, private %zu KB, threads %lu",
                  static_cast<unsigned long>(figures.handles), static_cast<unsigned long>(figures.gdiObjects),
                  static_cast<unsigned long>(figures.userObjects), figures.workingSet / 1024,
                  figures.privateBytes / 1024, static_cast<unsigned long>(figures.threads));
    return text;
}

std::vector<std::string> MarkAndCollect(const std::string& name, const std::wstring& figuresFile,
                                        DWORD timeoutMs) {
    std::printf("mark: %s\n", name.c_str());
    std::fflush(stdout);
    std::vector<std::string> lines;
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
