// Fuzz target: every engine reader of the settings store, fed from a store whose values (any type, any
// bytes) the fuzzer chooses: Registry::Read itself, the intervals, the pause key, the start mode, the
// exclusion list with the start page, the StopPop setting, and a tick that reads "Last_URL".
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "engine/Engine.h"
#include "engine/Popup.h"
#include "engine/PopupController.h"
#include "fakes/EngineFakes.h"
#include "shared/Registry.h"
#include "shared/Schema.h"

namespace {

using namespace velmora;

struct Slot {
    std::string_view key;
    std::string_view name;
};

// The values the engine reads, and a few list rows past them.
constexpr Slot kSlots[] = {
    {schema::kSettingsKey, schema::kTxtSpeed},
    {schema::kSettingsKey, schema::kTxtPause},
    {schema::kSettingsKey, schema::kPauseKey},
    {schema::kSettingsKey, schema::kStartup},
    {schema::kSettingsKey, schema::kChkStopPop},
    {schema::kTopKey, schema::kLastUrl},
    {schema::kBrowserMainKey, schema::kStartPage},
    {schema::kExcludeKey, "0"},
    {schema::kExcludeKey, "1"},
    {schema::kExcludeKey, "2"},
};

void Fill(FuzzedDataProvider& input, fakes::MemoryRegistryStore& store) {
    while (input.remaining_bytes() > 0) {
        const Slot& slot = kSlots[input.ConsumeIntegralInRange<size_t>(0, std::size(kSlots) - 1)];
        RawValue value;
        value.type = input.ConsumeIntegralInRange<int32_t>(0, 11);
        value.data = input.ConsumeRandomLengthString(4096);
        store.SetRaw(schema::kStoreRoot, std::string(slot.key), std::string(slot.name), value);
    }
}

// A client call: automation errors reach the client (that is their documented way out); anything else
// escaping is a finding.
template <typename Call>
void ClientCall(Call&& call) {
    try {
        call();
    } catch (const AutomationError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    fakes::EngineFixture fx;
    Fill(input, fx.store);

    Registry registry(fx.store);
    for (const Slot& slot : kSlots) {
        SettingValue value;
        registry.Read(schema::kStoreRoot, std::string(slot.key), std::string(slot.name), value);
    }

    fx.engine.hiddenWindowHandle = 0x7770;
    engine::PopupController controller(fx.engine);
    int32_t type = engine::kBrowserClient;
    fx.desktop.Open("IEFrame", "Main");
    std::shared_ptr<engine::Popup> popup;
    ClientCall([&] { popup = controller.PopupInstance(0x1234, 0, type); });
    if (popup) {
        ClientCall([&] { popup->Reset(); });
        ClientCall([&] { popup->StartKiller(); });
        fx.desktop.Open("IEFrame", "Popup - Microsoft Internet Explorer");
        for (fakes::ManualTimer* timer : fx.timers.live) timer->Fire();
        ClientCall([&] { popup->PauseKiller(); });
        ClientCall([&] { popup->StopKiller(); });
    }
    ClientCall([&] { controller.Release(0x1234, 0, type); });
    return 0;
}
