#pragma once
// Resource figures for the Wine benchmarks and the soak run, of this process or another one. Wine answers
// GetProcessHandleCount and GetGuiResources with 0 for every process, its own included: handles are
// counted in the system's handle list instead, windows (the USER objects that matter here) by walking
// them, and GDI objects not at all. The run scripts add each program's Linux figures at the marks the
// program prints (scripts/lib/wine.sh: wine_sample_at_marks).
#include "shared/win32/WinInclude.h"

#include <string>
#include <vector>

namespace velmora::winetest {

struct WindowsFigures {
    DWORD handles = 0;        // in the system's handle list
    DWORD windows = 0;        // top-level, child and message-only windows the process owns
    DWORD gdiObjects = 0;     // GetGuiResources, where the system gives it
    DWORD userObjects = 0;    // GetGuiResources, where the system gives it
    SIZE_T workingSet = 0;    // bytes
    SIZE_T privateBytes = 0;  // bytes; the commit charge where Wine leaves the private figure at 0
    DWORD threads = 0;
};

// The figures of a process opened with PROCESS_QUERY_INFORMATION | PROCESS_VM_READ (or the pseudo handle
// of this process).
WindowsFigures FiguresOf(HANDLE process, DWORD processId);
// One line: "handles N, windows N, GDI N, USER N, working set N KB, private N KB, threads N".
std::string FormatFigures(const WindowsFigures& figures);

// Prints "mark: <name>" for the run script and waits until it has written the line "<name> done" into
// figuresFile; returns the lines it wrote for this mark (without the "<name> " in front), or nothing after
// timeoutMs (the program ran without the script). Messages of this thread keep running meanwhile.
std::vector<std::string> MarkAndCollect(const std::string& name, const std::wstring& figuresFile,
                                        DWORD timeoutMs = 20000);

}  // namespace velmora::winetest
