// Fuzz target: every toolbar reader of the settings store (the banner switch and sizes, the search engines,
// "LastSearchIndex", the search history, the pause interval), fed from a store whose values (any type, any
// bytes) the fuzzer chooses and which may fail one of its calls; then a typed search, a search from the
// menu at any position, the banner switch, and a second toolbar that reads back what the first wrote.
// Broken fallbacks abort: an index used outside its list, a list beyond its limit, a history that does
// not read back, a search address that does not give back the query.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "fakes/ToolbarFakes.h"
#include "shared/Schema.h"

namespace {

using namespace velmora;
using fuzz::Run;

constexpr int kRows = 4;  // list rows the fuzzer fills; the readers must stop by themselves after them
constexpr int kHistorySlots = 12;

std::vector<fuzz::StoreSlot> Slots() {
    std::vector<fuzz::StoreSlot> slots = {
        {std::string(schema::kSettingsKey), std::string(schema::kChkStopAds)},
        {std::string(schema::kSettingsKey), std::string(schema::kTxtPause)},
        {std::string(schema::kSearchKey), std::string(schema::kLastSearchIndex)},
    };
    for (int n = 1; n <= kRows; ++n) {
        for (const char* suffix : {"Use", "Width", "Height"})
            slots.push_back({std::string(schema::kBannersKey), schema::RowValueName(n, suffix)});
        for (const char* suffix : {"Use", "URL", "Name"})
            slots.push_back({std::string(schema::kSearchKey), schema::RowValueName(n, suffix)});
    }
    for (int i = 0; i < kHistorySlots; ++i)
        slots.push_back(
            {std::string(schema::kSearchKey), std::string(schema::kLastSearch) + std::to_string(i)});
    return slots;
}

// What the first toolbar's lists and current engine must satisfy after loading.
void CheckLoaded(fakes::ToolbarFixture& fx) {
    const auto& sizes = fx.toolbar.Banners().Sizes();
    FUZZ_CHECK(!sizes || (!sizes->empty() && sizes->size() <= kRows));
    const auto& menu = fx.toolbar.SearchMenu();
    const auto& urls = fx.toolbar.Search().SearchUrls();
    FUZZ_CHECK(!urls.empty() && urls.size() <= std::max<size_t>(1, menu.size()));
    FUZZ_CHECK(menu.size() <= kRows);
    FUZZ_CHECK(fx.view.history.size() <= 10);
    const std::string& tip = fx.view.searchTooltip;
    FUZZ_CHECK(tip == "Search the Web" || std::find(menu.begin(), menu.end(), tip) != menu.end());
}

// A search's address: without an engine address the text typed itself; otherwise the engine's address and
// the query, in which nothing that could change the address's meaning stands unescaped and whose escapes
// give back the text typed.
void CheckAddress(const std::string& address, const std::string& engineUrl, const std::string& query) {
    if (engineUrl.empty()) {
        FUZZ_CHECK(address == query);
        return;
    }
    FUZZ_CHECK(address.compare(0, engineUrl.size(), engineUrl) == 0);
    const std::string sent = address.substr(std::min(address.size(), engineUrl.size()));
    std::string decoded;
    for (size_t i = 0; i < sent.size(); ++i) {
        const auto c = static_cast<unsigned char>(sent[i]);
        FUZZ_CHECK(c > 0x20 && c != 0x7F &&
                   std::string_view(" &+#?=;").find(sent[i]) == std::string_view::npos);
        if (c != '%') {
            decoded.push_back(sent[i]);
            continue;
        }
        FUZZ_CHECK(i + 2 < sent.size());
        const std::string hex = sent.substr(i + 1, 2);
        FUZZ_CHECK(std::isxdigit(static_cast<unsigned char>(hex[0])) &&
                   std::isxdigit(static_cast<unsigned char>(hex[1])));
        decoded.push_back(static_cast<char>(std::strtol(hex.c_str(), nullptr, 16)));
        i += 2;
    }
    FUZZ_CHECK(decoded == query);
}

// After a search: where the browser went and what the history became.
void CheckSearch(fakes::ToolbarFixture& fx, int16_t position, const std::string& query,
                 size_t navigationsBefore) {
    const auto& urls = fx.toolbar.Search().SearchUrls();
    const bool inRange = position >= 1 && position <= static_cast<int32_t>(urls.size());
    FUZZ_CHECK(fx.browser->navigations.size() == navigationsBefore + (inRange ? 1 : 0));
    if (inRange) CheckAddress(fx.browser->navigations.back(), urls[position - 1], query);
    FUZZ_CHECK(fx.state.m_searchIndex == position);
    const auto& history = fx.view.history;
    FUZZ_CHECK(history.size() <= 10);
    if (!query.empty()) FUZZ_CHECK(history.front() == query);
    for (size_t i = 0; i < history.size(); ++i)
        FUZZ_CHECK(std::count(history.begin(), history.end(), history[i]) == 1);
    for (int16_t marked : fx.toolbar.MarkedPositions(static_cast<int32_t>(fx.toolbar.SearchMenu().size())))
        FUZZ_CHECK(marked >= 0 && marked < static_cast<int32_t>(fx.toolbar.SearchMenu().size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto slots = Slots();
    FuzzedDataProvider input(data, size);
    // What an edit field can hold: text up to its first NUL.
    std::string query = input.ConsumeRandomLengthString(80);
    query.resize(std::min(query.size(), query.find('\0')));
    const int16_t pick = input.ConsumeIntegral<int16_t>();
    const int failCall = input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(1, 120) : 0;

    fakes::ToolbarFixture fx;
    fuzz::FillStore(input, fx.store, slots);
    fx.store.calls = 0;
    fx.store.failCall = failCall;

    Run([&] {
        fx.toolbar.StartUp();
        fx.AttachBrowser();
    });
    CheckLoaded(fx);

    // A typed search with the current engine, then one picked from the menu at any position.
    fx.view.searchText = query;
    fx.view.selection = -1;
    size_t before = fx.browser->navigations.size();
    int16_t current = fx.state.m_searchIndex;
    Run([&] { fx.toolbar.DoSearch(current); });
    CheckSearch(fx, current, query, before);

    fx.state.m_openMenu = 2;
    before = fx.browser->navigations.size();
    Run([&] { fx.toolbar.ButtonMenuClick("", "search", pick); });
    const int16_t picked = pick == 0 ? 1 : pick;  // position 0 searches with the first engine
    CheckSearch(fx, picked, query, before);
    Run([&] { fx.toolbar.ButtonMenuClick("banner", "config", 1); });
    Run([&] { fx.toolbar.ShutDown(); });

    // Without a fault, a second toolbar reads back exactly what the first wrote.
    if (failCall == 0 || fx.store.calls < failCall) {
        fakes::ToolbarFixture second;
        for (const auto& [key, name] : slots) {
            if (auto value = fx.store.Value(schema::kStoreRoot, key, name))
                second.store.SetRaw(schema::kStoreRoot, key, name, *value);
        }
        Run([&] { second.toolbar.StartUp(); });
        FUZZ_CHECK(second.view.history == fx.view.history);
        FUZZ_CHECK(second.state.m_searchIndex == picked);
        FUZZ_CHECK(second.state.m_stopAds == fx.state.m_stopAds);
    }
    return 0;
}
