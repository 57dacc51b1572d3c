// Fuzz target: the settings window's load of the store (first-run check, check boxes, speed and pause,
// pause key, sound file, the start-up option, the three lists) from a store whose values (any type, any
// bytes) the fuzzer chooses; then saves and loads in turn. What was saved reads back, and from the second
// save on, loading and saving change nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "fakes/ConfigFakes.h"
#include "shared/Schema.h"

namespace {

using namespace velmora;
using fuzz::Run;

constexpr int kRows = 3;

std::vector<fuzz::StoreSlot> Slots() {
    const std::string settings(schema::kSettingsKey);
    std::vector<fuzz::StoreSlot> slots;
    for (std::string_view name :
         {schema::kFirstTime, schema::kChkBeep, schema::kChkPlaySound, schema::kTxtSpeed, schema::kTxtPause,
          schema::kPauseKey, schema::kSoundFile, schema::kStartup}) {
        slots.push_back({settings, std::string(name)});
    }
    for (int n = 0; n <= kRows; ++n) slots.push_back({std::string(schema::kExcludeKey), std::to_string(n)});
    for (int n = 1; n <= kRows; ++n) {
        for (const char* suffix : {"Name", "Width", "Height", "Use"})
            slots.push_back({std::string(schema::kBannersKey), schema::RowValueName(n, suffix)});
        for (const char* suffix : {"Name", "URL", "Use"})
            slots.push_back({std::string(schema::kSearchKey), schema::RowValueName(n, suffix)});
    }
    return slots;
}

using Contents = std::map<std::string, std::string, fakes::NoCaseLess>;
constexpr size_t kKeyCount = 5;

std::array<Contents, kKeyCount> Keys(const fakes::MemoryRegistryStore& store) {
    return {store.Contents(schema::kStoreRoot, std::string(schema::kSettingsKey)),
            store.Contents(schema::kStoreRoot, std::string(schema::kExcludeKey)),
            store.Contents(RootKey::CurrentUser, std::string(schema::kRunKey)),
            store.Contents(schema::kStoreRoot, std::string(schema::kBannersKey)),
            store.Contents(schema::kStoreRoot, std::string(schema::kSearchKey))};
}

// The lists as the window shows them.
struct Lists {
    std::vector<std::string> exclude;
    std::vector<fakes::FakeListView::Row> banners, search;

    static Lists Of(const fakes::FakeSettingsControls& c) {
        return {c.lstExclude.items, c.lvwBanners.rows, c.lvwSearchURLs.rows};
    }
};

bool SameRow(const fakes::FakeListView::Row& a, const fakes::FakeListView::Row& b) {
    return a.text == b.text && a.sub1 == b.sub1 && a.sub2 == b.sub2 && a.checked == b.checked;
}

bool StartsWith(const std::vector<fakes::FakeListView::Row>& rows,
                const std::vector<fakes::FakeListView::Row>& start) {
    return rows.size() >= start.size() && std::equal(start.begin(), start.end(), rows.begin(), SameRow);
}

bool operator==(const Lists& a, const Lists& b) {
    return a.exclude == b.exclude && a.banners.size() == b.banners.size() &&
           a.search.size() == b.search.size() && StartsWith(a.banners, b.banners) &&
           StartsWith(a.search, b.search);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto slots = Slots();
    FuzzedDataProvider input(data, size);
    fakes::ConfigFixture f;
    fuzz::FillStore(input, f.store, slots);

    Run([&] { f.Create(); });
    auto& c = f.controls;
    FUZZ_CHECK(!f.window->Loading());
    FUZZ_CHECK(c.chkBeep.value == 0 || c.chkBeep.value == 1);
    FUZZ_CHECK(c.chkPlaySound.value == 0 || c.chkPlaySound.value == 1);
    FUZZ_CHECK(!(c.chkBeep.value == 1 && c.chkPlaySound.value == 1));  // the two notices exclude each other
    FUZZ_CHECK(c.optStartup.value + c.optLoadWithKiller.value + c.optLoadFromMenu.value <= 1);

    // What was saved reads back, and load and save settle. A row past a damaged one (without "Use") is
    // not shown; a save that completes the damaged row brings the rows past it into the list (they are
    // kept, not lost), so each round may show more rows after the saved ones, until nothing changes.
    std::optional<std::array<Contents, kKeyCount>> settingsSaved;
    Lists before = Lists::Of(c);
    bool settled = false;
    for (int round = 0; round < 12 && !settled; ++round) {
        Run([&] { f.window->SaveAllSettings(); });
        const auto saved = Keys(f.store);
        Run([&] { f.window->LoadAllSettings(); });
        const Lists after = Lists::Of(c);
        FUZZ_CHECK(after.exclude == before.exclude);
        FUZZ_CHECK(StartsWith(after.banners, before.banners) && StartsWith(after.search, before.search));
        if (settingsSaved) {
            for (size_t k = 0; k < 3; ++k)
                FUZZ_CHECK(saved[k] == (*settingsSaved)[k]);  // settings, sites, Run
            settled = saved == *settingsSaved && after == before;
        }
        settingsSaved = saved;
        before = after;
    }
    FUZZ_CHECK(settled);
    return 0;
}
