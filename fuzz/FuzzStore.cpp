// Fuzz target: every engine reader of the settings store, fed from a store whose values (any type, any
// bytes) the fuzzer chooses: Registry::Read itself, the intervals, the pause key, the start mode, the
// exclusion list with the start page, the StopPop setting, and a tick that reads "Last_URL".
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "engine/Engine.h"
#include "engine/Popup.h"
#include "engine/PopupController.h"
#include "fakes/EngineFakes.h"
#include "shared/Registry.h"
#include "shared/Schema.h"

namespace {

using namespace velmora;

// The values the engine reads, and a few list rows past them.
const std::vector<fuzz::StoreSlot> kSlots = {
    {std::string(schema::kSettingsKey), std::string(schema::kTxtSpeed)},
    {std::string(schema::kSettingsKey), std::string(schema::kTxtPause)},
    {std::string(schema::kSettingsKey), std::string(schema::kPauseKey)},
    {std::string(schema::kSettingsKey), std::string(schema::kStartup)},
    {std::string(schema::kSettingsKey), std::string(schema::kChkStopPop)},
    {std::string(schema::kTopKey), std::string(schema::kLastUrl)},
    {std::string(schema::kBrowserMainKey), std::string(schema::kStartPage)},
    {std::string(schema::kExcludeKey), "0"},
    {std::string(schema::kExcludeKey), "1"},
    {std::string(schema::kExcludeKey), "2"},
};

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
    fuzz::FillStore(input, fx.store, kSlots);

    Registry registry(fx.store);
    for (const auto& [key, name] : kSlots) {
        SettingValue value;
        registry.Read(schema::kStoreRoot, key, name, value);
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
