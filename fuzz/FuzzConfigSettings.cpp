// Fuzz target: the settings window's load of the store (first-run check, check boxes, speed and pause,
// pause key, sound file, the start-up option, the three lists) from a store whose values (any type, any
// bytes) the fuzzer chooses; then a save, a second load and a second save. What was saved must read back:
// the lists as the window held them, and the second save writes the settings the first wrote.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "FuzzCheck.h"
#include "fakes/ConfigFakes.h"
#include "shared/Schema.h"

namespace {

using namespace velmora;

constexpr int kRows = 3;

std::vector<std::pair<std::string, std::string>> Slots() {
    const std::string settings(schema::kSettingsKey);
    std::vector<std::pair<std::string, std::string>> slots;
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

template <typename Step>
void Run(Step step) {
    // The window's operations trap their own errors: anything escaping is a finding.
    try {
        step();
    } catch (...) {
        std::abort();
    }
}

using Contents = std::map<std::string, std::string, fakes::NoCaseLess>;

// The keys a save writes whole. The banner and engine keys may hold values of a damaged row past the
// list, which no reader reads and a later save may clear; their rows are compared as read back instead.
std::vector<Contents> Keys(const fakes::MemoryRegistryStore& store) {
    return {store.Contents(schema::kStoreRoot, std::string(schema::kSettingsKey)),
            store.Contents(schema::kStoreRoot, std::string(schema::kExcludeKey)),
            store.Contents(RootKey::CurrentUser, std::string(schema::kRunKey))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto slots = Slots();
    FuzzedDataProvider input(data, size);
    fakes::ConfigFixture f;
    while (input.remaining_bytes() > 0) {
        const auto& [key, name] = slots[input.ConsumeIntegralInRange<size_t>(0, slots.size() - 1)];
        RawValue value;
        value.type = input.ConsumeIntegralInRange<int32_t>(0, 11);
        value.data = input.ConsumeRandomLengthString(4096);
        f.store.SetRaw(schema::kStoreRoot, key, name, value);
    }

    Run([&] { f.Create(); });
    auto& c = f.controls;
    FUZZ_CHECK(!f.window->Loading());
    FUZZ_CHECK(c.chkBeep.value == 0 || c.chkBeep.value == 1);
    FUZZ_CHECK(c.chkPlaySound.value == 0 || c.chkPlaySound.value == 1);
    FUZZ_CHECK(!(c.chkBeep.value == 1 && c.chkPlaySound.value == 1));  // the two notices exclude each other
    FUZZ_CHECK(c.optStartup.value + c.optLoadWithKiller.value + c.optLoadFromMenu.value <= 1);

    Run([&] { f.window->SaveAllSettings(); });
    const auto firstSave = Keys(f.store);
    const auto exclude = c.lstExclude.items;
    const auto banners = c.lvwBanners.rows;
    const auto search = c.lvwSearchURLs.rows;

    Run([&] { f.window->LoadAllSettings(); });
    FUZZ_CHECK(c.lstExclude.items == exclude);
    FUZZ_CHECK(c.lvwBanners.rows.size() == banners.size() && c.lvwSearchURLs.rows.size() == search.size());
    for (size_t i = 0; i < banners.size(); ++i) {
        const auto &was = banners[i], &now = c.lvwBanners.rows[i];
        FUZZ_CHECK(was.text == now.text && was.sub1 == now.sub1 && was.sub2 == now.sub2 &&
                   was.checked == now.checked);
    }
    for (size_t i = 0; i < search.size(); ++i) {
        const auto &was = search[i], &now = c.lvwSearchURLs.rows[i];
        FUZZ_CHECK(was.text == now.text && was.sub1 == now.sub1 && was.checked == now.checked);
    }
    Run([&] { f.window->SaveAllSettings(); });
    FUZZ_CHECK(Keys(f.store) == firstSave);
    return 0;
}
