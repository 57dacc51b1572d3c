#include "DemoOutput.h"

#include <cstdarg>
#include <cstdio>

#include "Automation.h"

namespace velmora::demo {

namespace {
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
    return static_cast<unsigned long>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

}  // namespace velmora::demo
