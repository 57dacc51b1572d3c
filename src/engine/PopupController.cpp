#include "engine/PopupController.h"

#include <algorithm>
#include <iterator>

#include "engine/ConfigControl.h"
#include "engine/EngineTexts.h"
#include "engine/PauseKey.h"
#include "shared/Conversions.h"
#include "shared/Registry.h"
#include "shared/Schema.h"

namespace velmora::engine {
namespace {

constexpr int32_t kHideConfigManager = 2;  // the configuration manager's FormHide
// Long enough for the frames whose toolbars released to be gone.
constexpr int32_t kRecountDelayMs = 1000;

}  // namespace

std::shared_ptr<Popup> PopupController::PopupInstance(int32_t lngHwnd, int32_t /*lngMemLoc*/,
                                                      int32_t& nType) {
    if (lngHwnd == 0) {
        throw AutomationError(kKeyAlreadyAssociated, std::string(texts::kSourceController));
    }
    if (nType == kConfigManagerClient) engine_.configStatus = true;
    if (nType == kBrowserClient) engine_.browserClients.insert(lngHwnd);
    if (!engine_.sharedKiller) {
        CreateSharedKiller(nType);
    } else if (engine_.refCount == 1 && engine_.configStatus && ReadStopPopSetting()) {
        engine_.sharedKiller->StartKiller();
    }
    ++engine_.refCount;
    // Hold the killer across the pending messages: a nested last release may drop the engine's reference.
    std::shared_ptr<Popup> killer = engine_.sharedKiller;
    engine_.ports.pump.DoEvents();
    return killer;
}

void PopupController::CreateSharedKiller(int32_t nType) {
    engine_.sharedKiller = Popup::Create(engine_);
    CreateHiddenWindow(engine_);
    SetPauseKey();
    if (nType != kBrowserClient) return;
    engine_.startMode = ReadStartupMode();
    if (engine_.startMode == schema::kModeRunOnly) {
        int32_t showType = kHideConfigManager;
        ConfigControl(engine_.ports.configManager).StartConfigManager(showType);
    }
    if (ReadStopPopSetting()) engine_.sharedKiller->StartKiller();
}

void PopupController::Release(int32_t lngHwnd, int32_t /*lngObjectPtr*/, int32_t& nType) {
    if (nType == kBrowserClient) {
        engine_.browserClients.erase(lngHwnd);
        // The releasing toolbar's frame is usually still open: it is taken off the frames, not the
        // toolbars that still hold the engine (the other tabs of that frame). Without a live toolbar the
        // frames alone count, as they always did (below zero when none is open: the engine stays).
        const int32_t toolbars = CountLiveBrowserClients();
        const int32_t frames = CountBrowserFrames() - 1;
        engine_.refCount =
            (toolbars > 0 ? std::max(toolbars, frames) : frames) + (engine_.configStatus ? 1 : 0);
    } else {
        if (nType == kConfigManagerClient) engine_.configStatus = false;
        --engine_.refCount;
    }
    if (DecideOnCount(nType)) return;
    if (nType == kBrowserClient) ScheduleRecount();
}

bool PopupController::DecideOnCount(int32_t nType) {
    if (engine_.refCount == 1 && engine_.configStatus) {
        engine_.recountTimer.reset();  // done: a recount must not do it again
        LeaveOnlyConfigManager();
        return true;
    }
    if (engine_.refCount == 0) {
        engine_.recountTimer.reset();
        EndEngine(nType);
        return true;
    }
    return false;
}

void PopupController::ScheduleRecount() {
    if (!engine_.sharedKiller || engine_.hiddenWindowHandle == 0) return;
    try {
        if (!engine_.recountTimer) {
            engine_.recountTimer = engine_.ports.timers.CreateTimer();
            if (!engine_.recountTimer) return;
            Engine* engine = &engine_;
            engine_.recountTimer->SetFiredHandler(
                [engine](int32_t) { PopupController(*engine).RecountAfterBrowserRelease(); });
            engine_.recountTimer->SetInterval(kRecountDelayMs);
        }
        // Each release puts the recount off: it runs once the releases are over.
        engine_.recountTimer->StopTimer();
        engine_.recountTimer->StartTimer(engine_.hiddenWindowHandle);
    } catch (...) {
        // Without its timer the release is as it always was: the recount is a second look, not a step.
        engine_.recountTimer.reset();
    }
}

void PopupController::RecountAfterBrowserRelease() {
    engine_.recountTimer.reset();  // this runs inside its handler, which touches nothing after the call
    if (!engine_.sharedKiller) return;
    const int32_t browsers = std::max(CountLiveBrowserClients(), CountBrowserFrames());
    const int32_t clients = browsers + (engine_.configStatus ? 1 : 0);
    if (browsers > 0 || clients == engine_.refCount) return;
    engine_.refCount = clients;
    DecideOnCount(kBrowserClient);
}

void PopupController::LeaveOnlyConfigManager() {
    if (!engine_.sharedKiller) return;
    SaveStopPopSetting();
    engine_.sharedKiller->StopKiller();
    if (engine_.startMode == schema::kModeRunOnly)
        ConfigControl(engine_.ports.configManager).CloseConfigManager();
}

void PopupController::EndEngine(int32_t nType) {
    // Without a killer nothing was started, so there is nothing to save or end.
    if (!engine_.sharedKiller) return;
    if (nType == kBrowserClient) SaveStopPopSetting();
    engine_.sharedKiller->StopKiller();
    engine_.hiddenWindowHandle = 0;
    engine_.sharedKiller.reset();
    engine_.browserClients.clear();
    engine_.ports.pump.DoEvents();
    DestroyHiddenWindow(engine_);
    engine_.ports.process.EndProcess();
}

void PopupController::SetPauseKey() {
    engine_.pauseKeyText = ReadPauseKeySetting(engine_.ports.store);
}

int32_t PopupController::CountBrowserClients() {
    return CountBrowserFrames() + (engine_.configStatus ? 1 : 0);
}

int32_t PopupController::CountBrowserFrames() {
    DistinctLongList frames;
    try {
        CollectBrowserFrames(engine_.ports.windows, frames);
    } catch (...) {
        // The count reached so far is used.
    }
    return frames.Count();
}

int32_t PopupController::CountLiveBrowserClients() {
    // A toolbar whose window is gone died without letting go (its tab or browser crashed).
    for (auto client = engine_.browserClients.begin(); client != engine_.browserClients.end();) {
        client = engine_.ports.windows.IsWindow(*client) ? std::next(client) : engine_.browserClients.erase(client);
    }
    return static_cast<int32_t>(engine_.browserClients.size());
}

bool PopupController::ReadStopPopSetting() {
    Registry registry(engine_.ports.store);
    SettingValue value;
    if (!registry.Read(schema::kStoreRoot, std::string(schema::kSettingsKey),
                       std::string(schema::kChkStopPop), value)) {
        return false;
    }
    return ToBoolean(value);
}

void PopupController::SaveStopPopSetting() {
    CurrentStatusEnum status = engine_.sharedKiller->CurrentStatus();
    bool running = status == CurrentStatusEnum::Started || status == CurrentStatusEnum::Paused;
    Registry registry(engine_.ports.store);
    registry.SaveText(schema::kStoreRoot, std::string(schema::kSettingsKey), std::string(schema::kChkStopPop),
                      running);
}

std::string PopupController::ReadStartupMode() {
    Registry registry(engine_.ports.store);
    SettingValue value = std::string(schema::kDefaultStartMode);
    registry.Read(schema::kStoreRoot, std::string(schema::kSettingsKey), std::string(schema::kStartup),
                  value);
    return value.Text();
}

}  // namespace velmora::engine
