#include "engine/Popup.h"

#include "engine/EngineTexts.h"
#include "engine/NewWindowJudgement.h"
#include "shared/AutomationError.h"
#include "shared/ClientUrl.h"
#include "shared/SiteOfUrl.h"
#include "shared/Conversions.h"
#include "shared/ErrorTrap.h"
#include "shared/Registry.h"
#include "shared/Schema.h"

namespace velmora::engine {
namespace {

constexpr int32_t kPermissionDenied = 70;
constexpr int32_t kPathFileAccessError = 75;

// A setting converted to a 16-bit whole number, or the fallback when it is missing.
int32_t ReadInterval(Registry& registry, std::string_view name, int32_t fallback) {
    SettingValue value;
    if (!registry.Read(schema::kStoreRoot, std::string(schema::kSettingsKey), std::string(name), value)) {
        return fallback;
    }
    return ToInteger(value);
}

// The allowance's lifetime: a positive number of milliseconds, the default when missing or unreadable
// (a hidden setting must never stop the engine with an error box).
int32_t ReadAllowanceLifetime(Registry& registry) {
    try {
        const int32_t ms = ReadInterval(registry, schema::kAllowOnceMs, OneTimeAllowances::kDefaultLifetimeMs);
        return ms > 0 ? ms : OneTimeAllowances::kDefaultLifetimeMs;
    } catch (...) {
        return OneTimeAllowances::kDefaultLifetimeMs;
    }
}

}  // namespace

std::string ReadPauseKeySetting(RegistryStore& store) {
    Registry registry(store);
    SettingValue value;
    if (!registry.Read(schema::kStoreRoot, std::string(schema::kSettingsKey), std::string(schema::kPauseKey),
                       value)) {
        return std::string(schema::kDefaultPauseKey);
    }
    return value.Text();
}

Popup::Popup(Engine& engine)
    : engine_(engine),
      watcher_(engine.ports.Watcher(),
               [this](WindowHandle hwnd, const std::string& url) { RaiseKilled(hwnd, url); }),
      allowances_(engine.ports.clock) {
    watcher_.SetAllowances(&allowances_);
}

std::shared_ptr<Popup> Popup::Create(Engine& engine) {
    std::shared_ptr<Popup> popup(new Popup(engine));
    popup->Initialize();
    return popup;
}

void Popup::Initialize() {
    RunTrapped(engine_.ports.box, std::string(texts::kTitleInitialize), [&] {
        watcherTimer_ = engine_.ports.timers.CreateTimer();
        std::weak_ptr<Popup> self = weak_from_this();
        watcherTimer_->SetFiredHandler([self](int32_t handle) {
            // The tick may let a final release run; keep the object alive until the tick is over.
            if (auto popup = self.lock()) popup->watcher_.m_oTmrProcessWatcher_TimerFired(handle);
        });
        watcher_.LoadExcludeList();
        watcher_.OpenLog();
        LoadSettings();
    });
    watcher_.ClearBusy();
    try {
        // Its listening follows the watcher timer; the status decides at each look, as a client called
        // back during Stopped or Paused sees the killer stopped before the timer is.
        waker_ = std::make_unique<FrameWaker>(
            watcher_, engine_.ports.windows, engine_.ports.newWindows, engine_.ports.timers, weak_from_this(),
            [this] { return CurrentStatus() == CurrentStatusEnum::Started; });
    } catch (...) {
        waker_.reset();  // an addition to the timer, which watches alone without it
    }
}

Popup::~Popup() {
    RunTrapped(engine_.ports.box, std::string(texts::kTitleTerminate), [&] {
        StopKilling();
        waker_.reset();
        pauseTimer_.reset();
        watcherTimer_.reset();
        watcher_.CloseLog();
    });
}

CurrentStatusEnum Popup::CurrentStatus() const {
    if (started_) return CurrentStatusEnum::Started;
    if (stopped_) return CurrentStatusEnum::Stopped;
    if (paused_) return CurrentStatusEnum::Paused;
    return CurrentStatusEnum::Stopped;
}

void Popup::SetStatus(CurrentStatusEnum status) {
    started_ = status == CurrentStatusEnum::Started;
    stopped_ = status == CurrentStatusEnum::Stopped;
    paused_ = status == CurrentStatusEnum::Paused;
}

void Popup::StartKiller() {
    if (CurrentStatus() == CurrentStatusEnum::Started) return;
    SetStatus(CurrentStatusEnum::Started);
    if (events_) events_->Started();
    // A client called back during the event may have stopped or paused the killer meanwhile.
    if (CurrentStatus() == CurrentStatusEnum::Started) StartKilling();
}

void Popup::StartKilling() {
    RunTrapped(engine_.ports.box, std::string(texts::kTitleStartKilling), [&] {
        if (!watcherTimer_) throw MissingObjectError();  // its creation failed and was reported then
        watcher_.RefreshKnownList();
        watcherTimer_->SetInterval(killerInterval_);
        watcherTimer_->StartTimer(engine_.hiddenWindowHandle);
        if (waker_) waker_->Start(engine_.hiddenWindowHandle);
    });
}

void Popup::StopKiller() {
    if (CurrentStatus() == CurrentStatusEnum::Stopped) return;
    SetStatus(CurrentStatusEnum::Stopped);
    if (events_) events_->Stopped();
    if (CurrentStatus() != CurrentStatusEnum::Stopped) return;  // started again during the event
    // A stopped killer must stay stopped: the end of a pending pause would start it again.
    pauseTimer_.reset();
    StopKilling();
}

void Popup::StopKilling() {
    try {
        if (watcherTimer_) watcherTimer_->StopTimer();
    } catch (...) {
    }
    if (waker_) waker_->Stop();
    watcher_.DiscardKnownList();
}

void Popup::PauseKiller() {
    if (CurrentStatus() != CurrentStatusEnum::Started) return;
    SetStatus(CurrentStatusEnum::Paused);
    if (events_) events_->Paused();
    if (CurrentStatus() == CurrentStatusEnum::Paused) PauseKilling();
}

void Popup::PauseKilling() {
    RunTrapped(engine_.ports.box, std::string(texts::kTitlePauseKilling), [&] {
        StopKilling();
        pauseTimer_ = engine_.ports.timers.CreateTimer();
        std::weak_ptr<Popup> self = weak_from_this();
        pauseTimer_->SetFiredHandler([self](int32_t handle) {
            if (auto popup = self.lock()) popup->m_oTmrPause_TimerFired(handle);
        });
        pauseTimer_->SetInterval(pauseInterval_);
        pauseTimer_->StartTimer(engine_.hiddenWindowHandle);
    });
}

void Popup::m_oTmrPause_TimerFired(int32_t /*lngTHandle*/) {
    if (!pauseTimer_) return;
    pauseTimer_->StopTimer();
    pauseTimer_.reset();
    StartKiller();
}

void Popup::Reset() {
    watcher_.LoadExcludeList();
    LoadSettings();
    LoadPauseKey();
    if (events_) events_->Reset();
}

void Popup::LoadSettings() {
    Registry registry(engine_.ports.store);
    killerInterval_ = ReadInterval(registry, schema::kTxtSpeedEngine, schema::kDefaultSpeedMs);
    pauseInterval_ = ReadInterval(registry, schema::kTxtPause, schema::kDefaultPauseMs);
    allowances_.SetLifetime(ReadAllowanceLifetime(registry));
}

void Popup::LoadPauseKey() {
    engine_.pauseKeyText = ReadPauseKeySetting(engine_.ports.store);
}

void Popup::BeforeNavigate2(const std::string& URL, bool /*Cancel*/, int32_t /*lngHwnd*/,
                            int32_t /*lngMemLoc*/, const std::string& sLastURL) {
    // Reachable from a browser at low integrity: an address that is none is not taken, and the call still
    // answers, as a browser's event relay must.
    if (CheckClientUrl(URL) == UrlFault::None) watcher_.SetCurrentURL(URL);
    if (CheckClientUrl(sLastURL) == UrlFault::None) lastNavigation_ = sLastURL;
    bool onlyOneBrowser = engine_.refCount == 1 || (engine_.refCount == 2 && engine_.configStatus);
    if (onlyOneBrowser) watcher_.RefreshKnownList();
}

void Popup::SetParentURL(std::string value) {
    RequireClientUrl(value, std::string(texts::kSourceEngine));
    parentUrl_ = std::move(value);
}

bool Popup::BlockNewWindow(const std::string& URL) {
    // The address goes into the log that the settings window shows.
    RequireClientUrl(URL, std::string(texts::kSourceEngine));
    // A pause key pressed just before the browser asked is still in the queue: the answer follows it.
    engine_.ports.pump.DoEvents();
    if (CurrentStatus() != CurrentStatusEnum::Started) return false;
    if (watcher_.IsExcludedUrl(URL)) return false;
    if (allowances_.TakeAtOpen(URL)) return false;
    watcher_.ReportBlocked(URL);
    return true;
}

bool Popup::BlockNewWindow3(const std::string& URL, int32_t dwFlags) {
    RequireClientUrl(URL, std::string(texts::kSourceEngine));
    switch (ClassifyNewWindow(dwFlags)) {
        case NewWindowKind::Judged:
            return BlockNewWindow(URL);
        case NewWindowKind::UserWindow:
            allowances_.Grant(URL, false, true);
            return false;
        case NewWindowKind::UserTab:
        case NewWindowKind::NotAFrame:
            return false;
    }
    return false;
}

void Popup::AllowOnce(const std::string& URL) {
    // An empty address would spare the next frame whose address is not known yet.
    RequireClientUrl(URL, std::string(texts::kSourceEngine));
    allowances_.Grant(URL, true, true);
}

std::string Popup::AllowSite(const std::string& URL) {
    // SiteOfUrl checks the address as every member does; its refusal says what AllowSite needs.
    const std::optional<std::string> site = SiteOfUrl(URL);
    if (!site) {
        throw AutomationError(kInvalidProcedureCall, std::string(texts::kSourceEngine),
                              std::string(texts::kNoSiteToAllow));
    }
    if (std::optional<std::string> covering = watcher_.CoveringEntry(URL)) return *covering;
    const StoreStatus saved = watcher_.AppendExcludeEntry(*site);
    if (saved == StoreStatus::Denied) {
        throw AutomationError(kPermissionDenied, std::string(texts::kSourceEngine),
                              std::string(texts::kExcludeNotSaved));
    }
    if (saved != StoreStatus::Done) {
        throw AutomationError(kPathFileAccessError, std::string(texts::kSourceEngine),
                              std::string(texts::kExcludeNotSaved));
    }
    return *site;
}

bool Popup::RecordLastURL(const std::string& URL) {
    RequireClientUrl(URL, std::string(texts::kSourceEngine));
    Registry registry(engine_.ports.store);
    return registry.SaveText(schema::kStoreRoot, std::string(schema::kTopKey), std::string(schema::kLastUrl),
                             URL);
}

bool Popup::IsRunning(int32_t controllerRefCount) const {
    CurrentStatusEnum status = CurrentStatus();
    return controllerRefCount >= 1 &&
           (status == CurrentStatusEnum::Started || status == CurrentStatusEnum::Paused);
}

void Popup::RaiseKilled(WindowHandle hwnd, const std::string& url) {
    if (events_) events_->Killed(hwnd, url);
}

}  // namespace velmora::engine
