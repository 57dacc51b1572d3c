#pragma once
// What the soak run does, from its command line.
#include <optional>
#include <string>
#include <vector>

namespace velmora::soak {

struct SoakOptions {
    int popups = 2000;      // popups opened over the run (rounded up to whole rounds)
    int windows = 4;        // the user's browser windows, each on a thread of its own, each opening popups
    int popupsPerPage = 5;  // popups one page opens: every other one on a thread of its own
    int pauseStorms = 10;   // pause-key storms, during rounds of excluded popups
    int applyStorms = 10;   // Apply storms on the settings window, spread over the run
    int appliesPerStorm = 5;
    int churnWindows = 2;      // browser windows opened and closed together by the toolbar churn
    int figureMarks = 10;      // figures at the start, after every 1/N of the rounds, and at the end
    std::wstring figuresFile;  // where the run script writes the Linux figures at each mark
    std::wstring holdEvent;    // --hold: run as the client that holds the engine until it is killed
};

inline constexpr char kSoakUsage[] =
    "usage: SoakRun.exe [--popups N] [--windows N] [--per-page N] [--pause-storms N] [--apply-storms N]\n"
    "                   [--applies-per-storm N] [--churn-windows N] [--marks N] [--figures file]";

// Nothing when an argument is not understood or a number is out of range.
std::optional<SoakOptions> ParseSoakOptions(const std::vector<std::wstring>& arguments);

}  // namespace velmora::soak
