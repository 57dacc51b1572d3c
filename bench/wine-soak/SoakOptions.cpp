/*
 * Parses the command line as flag and value pairs into SoakOptions, rejecting the whole line on an
 * unknown flag, a missing value or an out-of-range count.
 */
#include "SoakOptions.h"

#include <cwchar>

#include "SoakTexts.h"

namespace velmora::soak {

namespace {

struct CountOption {
    const wchar_t* flag;
    int* target;
    int low, high;
};

bool ParseCount(const std::wstring& text, int low, int high, int& out) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    // Rejects empty text, trailing characters and values outside low to high. For --windows, "0"
    // and "12x" fail and "12" gives 12. An overflow clamps to the long range, which lies beyond
    // every high bound, so it fails as well.
    if (text.empty() || *end != L'\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::optional<SoakOptions> ParseSoakOptions(const std::vector<std::wstring>& arguments) {
    SoakOptions options;
    const CountOption counts[] = {
        {L"--popups", &options.popups, 1, 1000000},
        {L"--windows", &options.windows, 1, 32},
        {L"--per-page", &options.popupsPerPage, 1, 50},
        {L"--pause-storms", &options.pauseStorms, 0, 10000},
        {L"--apply-storms", &options.applyStorms, 0, 10000},
        {L"--applies-per-storm", &options.appliesPerStorm, 1, 1000},
        {L"--churn-windows", &options.churnWindows, 0, 16},
        {L"--marks", &options.figureMarks, 1, 100},
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& name = arguments[i];
        // Every flag needs a value after it, so a lone flag at the end fails the parse.
        if (i + 1 >= arguments.size()) return std::nullopt;
        const std::wstring& value = arguments[++i];
        if (name == L"--figures") {
            options.figuresFile = value;
            continue;
        }
        if (name == texts::kHoldArgument) {
            options.holdEvent = value;
            continue;
        }
        bool known = false;
        // A flag given twice is parsed twice and the later value stays; flags left out keep the
        // values SoakOptions starts with.
        for (const CountOption& count : counts) {
            if (name != count.flag) continue;
            known = true;
            if (!ParseCount(value, count.low, count.high, *count.target)) return std::nullopt;
        }
        if (!known) return std::nullopt;
    }
    return options;
}

}  // namespace velmora::soak
