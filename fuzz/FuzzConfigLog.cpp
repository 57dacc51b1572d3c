// Fuzz target: the "Log " tab's refresh over any bytes of the engine's log (no line end, long lines, NUL
// bytes, CR alone, text in no code page), handed to the line reader in pieces of any size; then copying
// every listed site into the exclusion list. The list holds at most 25 distinct non-empty lines, never more
// than the text has line ends plus one, none with a line end or a NUL in it, the same whatever the pieces.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "config/LogLines.h"
#include "fakes/ConfigFakes.h"
#include "shared/StringUtil.h"

namespace {

using namespace velmora;

std::vector<std::string> Refreshed(const std::string& log, size_t pieceSize) {
    fakes::ConfigFixture f;
    f.store.SetText(RootKey::CurrentUser, "Software\\Velmora\\Settings", "First Time", "True");
    f.Create();
    f.files.bytes[f.engine.logFileName] = log;
    f.files.pieceSize = pieceSize;
    try {
        f.window->cmdRefreshLog_Click();
        // Every listed site copied into the exclusion list: no site is empty, none is listed twice.
        for (int32_t i = 0; i < f.controls.lstClosedWnd.Count(); ++i)
            f.controls.lstClosedWnd.selected.push_back(i);
        f.window->cmdAddTo_Click();
    } catch (...) {
        std::abort();
    }
    std::vector<std::string> excluded;
    for (const std::string& site : f.controls.lstExclude.items) excluded.push_back(ToUpper(site));
    for (const std::string& site : excluded)
        FUZZ_CHECK(!site.empty() && std::count(excluded.begin(), excluded.end(), site) == 1);
    FUZZ_CHECK(excluded.size() <= f.controls.lstClosedWnd.items.size());
    return f.controls.lstClosedWnd.items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const size_t pieceSize = input.ConsumeIntegralInRange<size_t>(1, 64);
    const std::string log = input.ConsumeRemainingBytesAsString();

    const auto items = Refreshed(log, pieceSize);
    const size_t lineEnds =
        std::count(log.begin(), log.end(), '\r') + std::count(log.begin(), log.end(), '\n');
    FUZZ_CHECK(items.size() <= 25);
    FUZZ_CHECK(items.size() <= lineEnds + 1);
    for (const std::string& item : items) {
        FUZZ_CHECK(!item.empty() && item.size() <= config::kLongestLogLine);
        FUZZ_CHECK(item.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        FUZZ_CHECK(std::count(items.begin(), items.end(), item) == 1);
    }
    // The pieces the file arrives in change nothing.
    FUZZ_CHECK(Refreshed(log, 0) == items);
    return 0;
}
