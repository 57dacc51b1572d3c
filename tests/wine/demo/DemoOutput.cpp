/*
 * Prints time-stamped lines, in milliseconds since program start, and converts window handles and
 * wide text for them.
 */
#include "DemoOutput.h"

#include <cstdarg>
#include <cstdio>

#include "Automation.h"
#include "shared/win32/com/ComText.h"

namespace velmora::demo {

namespace {
// Set during static initialization, so Elapsed counts from before main.
const double g_start = winetest::NowMs();
}

double Elapsed() {
    return winetest::NowMs() - g_start;
}

void Print(const char* format, ...) {
    std::printf("[%8.1f ms] ", Elapsed());
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    std::fflush(stdout);
}

unsigned long HandleNumber(HWND window) {
    // Keeps only the low 32 bits of the handle.
    return static_cast<unsigned long>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
}

std::string Narrow(const std::wstring& text) {
    return com::ToUtf8(text.c_str(), text.size());
}

}  // namespace velmora::demo
