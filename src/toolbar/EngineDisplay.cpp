#include "toolbar/EngineDisplay.h"

#include "shared/AutomationError.h"
#include "shared/Conversions.h"
#include "shared/ErrorTrap.h"
#include "shared/Registry.h"
#include "shared/Schema.h"
#include "toolbar/ToolbarTexts.h"

namespace velmora::toolbar {
namespace {

constexpr int32_t kInvalidPropertyValue = 380;

int16_t ToStatus(int32_t status) {
    return ToInteger(SettingValue(status));
}

}  // namespace

EngineDisplay::EngineDisplay(EngineLink& engine, ToolbarView& view, RegistryStore& store, MessageBox& box,
                             ModuleState& state, StatusText statusText, int32_t lngHwnd, int32_t lngMemLoc)
    : engine_(engine),
      view_(view),
      store_(store),
      box_(box),
      state_(state),
      statusText_(std::move(statusText)),
      hwnd_(lngHwnd),
      memLoc_(lngMemLoc) {}

std::unique_ptr<EnginePopup> EngineDisplay::EngineInstance() {
    controller_.reset();
    auto controller = engine_.Create();
    if (!controller) throw MissingObjectError();
    int32_t type = kToolbarClient;
    auto popup = controller->PopupInstance(hwnd_, memLoc_, type);
    if (!popup) throw MissingObjectError();
    controller_ = std::move(controller);
    return popup;
}

// Runs one call on a fresh Popup and drops the Popup, then the controller; errors are ignored.
template <typename Call>
void EngineDisplay::WithPopup(Call call) {
    try {
        auto popup = EngineInstance();
        call(*popup);
    } catch (...) {
    }
    controller_.reset();
}

int16_t EngineDisplay::GetEngineStatus() {
    int16_t status = kStatusUnknown;
    WithPopup([&](EnginePopup& popup) { status = ToStatus(popup.CurrentStatus()); });
    return status;
}

void EngineDisplay::Show(int16_t status) {
    switch (status) {
        case kStarted:
            ShowStarted();
            break;
        case kStopped:
            ShowStopped();
            break;
        case kPaused:
            ShowPaused();
            break;
        default:
            break;  // an unknown state leaves the display as it is
    }
}

void EngineDisplay::RefreshStatus() {
    Show(GetEngineStatus());
}

void EngineDisplay::StartEngine() {
    WithPopup([](EnginePopup& popup) { popup.StartKiller(); });
}
void EngineDisplay::StopEngine() {
    WithPopup([](EnginePopup& popup) { popup.StopKiller(); });
}
void EngineDisplay::PauseEngine() {
    WithPopup([](EnginePopup& popup) { popup.PauseKiller(); });
}

bool EngineDisplay::BlockNewWindow(const std::string& url, int32_t flags) {
    // A controller of its own: the browser can ask while another operation of this toolbar waits on the
    // engine and holds the shared one. The Popup goes before its controller.
    try {
        auto controller = engine_.Create();
        if (!controller) return false;
        int32_t type = kToolbarClient;
        auto popup = controller->PopupInstance(hwnd_, memLoc_, type);
        return popup && popup->BlockNewWindow3(url, flags);
    } catch (...) {
        return false;
    }
}

void EngineDisplay::RecordLastURL(const std::string& url) {
    WithPopup([&](EnginePopup& popup) { popup.RecordLastURL(url); });
}

void EngineDisplay::AllowOnce(const std::string& url) {
    WithPopup([&](EnginePopup& popup) { popup.AllowOnce(url); });
}

std::string EngineDisplay::AllowSite(const std::string& url) {
    std::string entry;
    try {
        auto popup = EngineInstance();
        entry = popup->AllowSite(url);
    } catch (...) {
        controller_.reset();
        throw;
    }
    controller_.reset();
    return entry;
}

void EngineDisplay::InitializePopupKiller() {
    RunTrapped(box_, std::string(texts::kInitializePopupKiller), [&] {
        int16_t status = kStatusUnknown;
        {
            auto popup = EngineInstance();
            status = ToStatus(popup->CurrentStatus());
        }
        controller_.reset();
        Show(status);
    });
    controller_.reset();
}

void EngineDisplay::ShowStarted() {
    view_.SetPauseEnabled(true);
    view_.SetPauseTooltip(std::string(texts::kTipPause));
    state_.m_killerRunning = true;
    statusText_(std::string(texts::kStatusStarted));
}

void EngineDisplay::ShowStopped() {
    view_.SetPauseEnabled(false);
    view_.SetPauseTooltip(std::string(texts::kTipStopped));
    state_.m_killerRunning = false;
    statusText_(std::string(texts::kStatusStopped));
}

void EngineDisplay::ShowPaused() {
    int32_t interval = schema::kDefaultPauseMs;
    Registry registry(store_);
    SettingValue text;
    if (registry.Read(schema::kStoreRoot, std::string(schema::kSettingsKey), std::string(schema::kTxtPause),
                      text)) {
        interval = ToInteger(text);
        // A negative interval cannot run a timer.
        if (interval < 0) throw AutomationError(kInvalidPropertyValue, "", "Invalid property value");
    }
    if (interval > 0) {
        view_.StartPauseTimer(interval);
    } else {
        view_.StopPauseTimer();  // an interval of 0 leaves the timer stopped
    }
    view_.SetPauseEnabled(false);
    statusText_(std::string(texts::kStatusPaused));
}

void EngineDisplay::PauseTimerTick() {
    view_.StopPauseTimer();
    view_.SetPauseEnabled(true);
}

void EngineDisplay::ReleaseEngine() {
    try {
        auto controller = engine_.Create();
        int32_t type = kToolbarClient;
        if (controller) controller->Release(hwnd_, memLoc_, type);
    } catch (...) {
    }
}

}  // namespace velmora::toolbar
