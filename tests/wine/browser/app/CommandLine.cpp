/*
 * Turns the demo browser's arguments into DemoOptions in one left-to-right pass: a flag with a
 * value consumes the next argument, and one bare argument becomes the first page. Any unknown
 * flag, missing or bad value, or second page yields nothing.
 */
#include "CommandLine.h"

#include <cwchar>

#include "NewWindowPlacement.h"

namespace velmora::browser {

namespace {

// Only a whole decimal from 0 to 1000000 passes: "12" gives 12, while "12ms", "-3" or "2000000"
// fail and leave out untouched.
bool ReadNumber(const std::wstring& text, int& out) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    // The empty test is needed because wcstol on "" stops at the terminator and would otherwise
    // pass 0.
    if (text.empty() || *end != L'\0' || value < 0 || value > 1000000) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::optional<DemoOptions> ParseCommandLine(const std::vector<std::wstring>& arguments) {
    DemoOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // ++i consumes the value, so the loop never reads it as an argument of its own.
        auto number = [&](int& out) { return hasValue && ReadNumber(arguments[++i], out); };
        auto text = [&](std::wstring& out) {
            if (!hasValue) return false;
            out = arguments[++i];
            return true;
        };
        bool ok = true;
        if (argument == L"--band") {
            ok = text(options.host.bandProgId);
        } else if (argument == L"--no-band") {
            options.host.bandProgId.clear();
        } else if (argument == L"--pages") {
            ok = text(options.host.pagesFolder);
        } else if (argument == L"--popups") {
            ok = number(options.popups);
        } else if (argument == L"--popup-delay") {
            ok = number(options.popupDelayMs);
        } else if (argument == L"--popup-url") {
            ok = text(options.popupUrl);
        } else if (argument == L"--quit-after") {
            ok = number(options.quitAfterSeconds);
        } else if (argument == L"--keep-open") {
            options.keepOpen = true;
        } else if (argument == L"--log") {
            ok = text(options.logFile);
        } else if (argument == L"--report-hidden") {
            options.reportHidden = true;
        } else if (argument == L"--ie") {
            // ReadNumber lets 5 or 12 through, so this range check is what rejects them.
            ok = number(options.host.ieVersion) && options.host.ieVersion >= 6 &&
                 options.host.ieVersion <= kNewestVersion;
        } else if (argument == L"--search") {
            ok = text(options.search);
        } else if (argument.rfind(L"--", 0) == 0 || !options.url.empty()) {
            ok = false;
        } else {
            options.url = argument;
        }
        if (!ok) return std::nullopt;
    }
    return options;
}

}  // namespace velmora::browser
