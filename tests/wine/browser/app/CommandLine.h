#pragma once
// The options of DemoBrowser.exe, so that the demo and the tests can drive it.
#include <optional>
#include <string>
#include <vector>

#include "BrowserHost.h"

namespace velmora::browser {

struct DemoOptions {
    HostOptions host;
    std::wstring url;         // the first page
    int popups = 0;           // popups opened on threads of their own,
    int popupDelayMs = 1000;  // this long after the first page, one after the other
    std::wstring popupUrl = L"offer.htm";
    int quitAfterSeconds = 0;   // 0: runs until its windows are closed
    bool keepOpen = false;      // overrides quitAfterSeconds
    std::wstring logFile;       // what happened, one line per event
    bool reportHidden = false;  // logs the elements of the first page that end up hidden or collapsed
    std::wstring search;        // typed into the band's search box, then Enter, once the first page is there
};

inline constexpr wchar_t kUsage[] =
    L"DemoBrowser.exe [url-or-page] [--band ProgID | --no-band] [--pages folder] [--popups N] "
    L"[--popup-delay ms] [--popup-url url] [--quit-after seconds] [--keep-open] [--log file] "
    L"[--report-hidden] [--search text] [--ie 6|7|8|9|10|11]";

// Nothing when the arguments are not understood.
std::optional<DemoOptions> ParseCommandLine(const std::vector<std::wstring>& arguments);

}  // namespace velmora::browser
