#include "toolbar/Toolbar.h"

#include "shared/AutomationError.h"
#include "shared/Schema.h"
#include "shared/SiteOfUrl.h"
#include "toolbar/ToolbarTexts.h"

namespace velmora::toolbar {
namespace {

template <typename Step>
void Ignoring(Step step) {
    try {
        step();
    } catch (...) {
    }
}

std::string S(std::string_view text) {
    return std::string(text);
}

// Counts a browser event as handled for as long as its handler runs.
class EventScope {
  public:
    explicit EventScope(int& depth) : depth_(depth) { ++depth_; }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
    ~EventScope() { --depth_; }

  private:
    int& depth_;
};

}  // namespace

Toolbar::Toolbar(ToolbarPorts ports, int32_t lngHwnd, int32_t lngMemLoc)
    : ports_(ports),
      engine_(
          ports.engine, ports.view, ports.store, ports.box, ports.state,
          [this](const std::string& text) { SetStatusText(text); }, lngHwnd, lngMemLoc),
      banners_(ports.store, ports.state),
      search_(ports.store, ports.view, ports.state, [this](const std::string& url) { Navigate(url); }),
      keys_(KeyHandler::Actions{[this](const std::string& text) { SetStatusText(text); },
                                [this] { search_.DoSearch(ports_.state.m_searchIndex); }, [](int32_t) {}}) {}

void Toolbar::OpenStore() {
    registry_.emplace(ports_.store);
    ProtectedModeAnswer answer = ProtectedModeAnswer::Unknown;
    Ignoring([&] { answer = ports_.process.IsProtectedModeProcess(); });
    ports_.state.m_protectedMode = answer == ProtectedModeAnswer::Protected;
    writeable_.reset();
    if (ports_.state.m_protectedMode) {
        // Not even a trial open for writing: the store's keys stay the real ones.
        ports_.state.m_storeRefused = false;
        Ignoring([&] { writeable_ = ports_.process.WriteableUserStore(); });
        search_.SetWriteableStore(writeable_.get());
        return;
    }
    search_.SetWriteableStore(nullptr);
    // Whether the store refuses this process its writes (a browser at low integrity): the search box then
    // keeps its own state where such a browser may write.
    StoreStatus access = StoreStatus::Done;
    Ignoring([&] { ports_.store.OpenKey(schema::kStoreRoot, S(schema::kTopKey), KeyAccess::Write, access); });
    ports_.state.m_storeRefused = access == StoreStatus::Denied;
}

void Toolbar::StartUp() {
    OpenStore();
    engine_.InitializePopupKiller();
    Ignoring([&] { banners_.LoadBanners(); });
    LoadSearchSettings();
}

void Toolbar::BeginStartUp() {
    OpenStore();
    searchPending_ = engineCheckPending_ = true;
    // The page's banners are hidden as it completes, which may come before the browser is idle.
    Ignoring([&] { banners_.LoadBanners(); });
}

void Toolbar::LoadSearchSettings() {
    Ignoring([&] { search_.LoadSearchEngines(); });
    search_.LoadSearchIndex();
    Ignoring([&] { search_.LoadSearchHistory(); });
}

void Toolbar::FinishStartUp() {
    if (searchPending_) {
        searchPending_ = false;
        LoadSearchSettings();
    }
    RunEngineCheck();
}

void Toolbar::RunEngineCheck() {
    if (!engineCheckPending_) return;
    // Cleared first: the check's error box lets messages, and with them commands, run.
    engineCheckPending_ = false;
    const bool wasQuiet = quietStatus_;
    quietStatus_ = true;
    engine_.InitializePopupKiller();
    quietStatus_ = wasQuiet;
}

void Toolbar::ShutDown() {
    RunEngineCheck();
    Ignoring([&] { SetInternetExplorer(nullptr); });
    registry_.reset();
    Ignoring([&] { ports_.pump.DoEvents(); });
    engine_.ReleaseEngine();
}

void Toolbar::SetInternetExplorer(std::unique_ptr<Browser> browser) {
    // The old browser goes first, so its events stop before the new one's begin.
    std::unique_ptr<Browser> old = std::move(m_ie);
    old.reset();
    m_ie = std::move(browser);
}

void Toolbar::ShownAgain() {
    if (!Loaded() || StartUpPending()) return;
    const bool wasQuiet = quietStatus_;
    quietStatus_ = true;
    Ignoring([&] { engine_.RefreshStatus(); });
    quietStatus_ = wasQuiet;
}

void Toolbar::SetStatusText(const std::string& text) {
    if (m_ie && !quietStatus_) Ignoring([&] { m_ie->SetStatusText(text); });
}

void Toolbar::Navigate(const std::string& url) {
    if (m_ie) Ignoring([&] { m_ie->Navigate2(url); });
}

void Toolbar::BeforeNavigate2(const std::string& url, bool topLevel) {
    if (topLevel && blocked_.Count() > 0) {
        blocked_.PageBegan();
        Ignoring([&] { ports_.view.ShowBlockedCount(0); });
    }
    // Every navigation of the window and of its frames is recorded; the navigation always goes ahead.
    if (!registry_) return;
    const EventScope event(eventDepth_);
    if (!WritesStore()) {
        // Handed over before the event is answered: the engine judges a popup by it at its next tick.
        RunEngineCheck();
        engine_.RecordLastURL(url);
        return;
    }
    StoreStatus status = StoreStatus::Failed;
    Ignoring([&] {
        status = registry_->SaveTextStatus(schema::kStoreRoot, S(schema::kTopKey), S(schema::kLastUrl), url);
    });
    // A browser at low integrity (Protected Mode) may not write the store; the engine, at medium
    // integrity, records the address instead. Any other failure is ignored as before.
    if (status == StoreStatus::Denied) {
        RunEngineCheck();
        engine_.RecordLastURL(url);
    }
}

void Toolbar::DocumentComplete() {
    if (!ports_.state.m_stopAds || !m_ie) return;
    const EventScope event(eventDepth_);
    Ignoring([&] { banners_.ScanDocument(*m_ie, ports_.pump); });
}

void Toolbar::NewWindow3(const std::string& url, int32_t flags, bool& cancel) {
    if (cancel) return;
    const EventScope event(eventDepth_);
    RunEngineCheck();
    if (!engine_.BlockNewWindow(url, flags)) return;
    cancel = true;
    blocked_.Blocked(url);
    Ignoring([&] { ports_.view.ShowBlockedCount(blocked_.Count()); });
}

namespace {

constexpr size_t kMenuLabelChars = 60;
constexpr std::string_view kEllipsis = "...";

// Long addresses are cut in the menu; the commands act on the whole one.
std::string MenuLabel(const std::string& address) {
    if (address.size() <= kMenuLabelChars) return address;
    return address.substr(0, kMenuLabelChars - kEllipsis.size()) + std::string(kEllipsis);
}

}  // namespace

const std::vector<BlockedMenuEntry>& Toolbar::OpenBlockedMenu() {
    FinishStartUp();
    blockedMenu_.clear();
    for (const std::string& address : blocked_.Addresses()) {
        const std::optional<std::string> site = SiteOfUrl(address);
        blockedMenu_.push_back({address, MenuLabel(address), S(texts::kMenuOpenWindow),
                                site ? S(texts::kMenuAllowSitePrefix) + *site : std::string()});
    }
    return blockedMenu_;
}

void Toolbar::BlockedMenuClick(int32_t index, BlockedCommand command) {
    if (index < 0 || static_cast<size_t>(index) >= blockedMenu_.size()) return;
    const BlockedMenuEntry entry = blockedMenu_[static_cast<size_t>(index)];
    if (command == BlockedCommand::OpenWindow) {
        OpenBlockedWindow(entry.address);
    } else if (!entry.allowText.empty()) {
        AllowBlockedSite(entry.address);
    }
}

void Toolbar::OpenBlockedWindow(const std::string& url) {
    // The engine's allowance first, so that neither this toolbar's answer nor the watcher closes it.
    engine_.AllowOnce(url);
    if (m_ie) Ignoring([&] { m_ie->OpenInNewWindow(url); });
}

void Toolbar::AllowBlockedSite(const std::string& url) {
    try {
        SetStatusText(S(texts::kStatusSiteAllowed) + engine_.AllowSite(url));
    } catch (const AutomationError& error) {
        SetStatusText(S(texts::kStatusSiteNotAllowed) + error.Description());
    } catch (...) {
        SetStatusText(S(texts::kStatusSiteNotAllowed) + S(texts::kEngineUnreachable));
    }
}

void Toolbar::ButtonClick(const std::string& key) {
    FinishStartUp();
    Ignoring([&] { engine_.RefreshStatus(); });
    if (key == texts::kKeyConfig) {
        ports_.state.m_openMenu = 1;
        OpenConfigManager(kShowSettings);
    } else if (key == texts::kKeyPause) {
        Ignoring([&] { engine_.ShowPaused(); });
        engine_.PauseEngine();
    } else if (key == texts::kKeySearch) {
        ports_.state.m_openMenu = 2;
        if (!search_.SearchMenu().empty()) search_.DoSearch(ports_.state.m_searchIndex);
    }
}

void Toolbar::ButtonDropDown(const std::string& key) {
    FinishStartUp();
    if (key == texts::kKeyConfig) {
        Ignoring([&] { engine_.RefreshStatus(); });
        ports_.state.m_openMenu = 1;
    } else if (key == texts::kKeySearch) {
        ports_.state.m_openMenu = 2;
    }
}

void Toolbar::ButtonMenuClick(const std::string& key, const std::string& buttonKey, int32_t index) {
    FinishStartUp();
    if (key == texts::kKeyBanner) {
        ports_.state.m_stopAds = !ports_.state.m_stopAds;
        StoreStatus saved = WritesStore() ? StoreStatus::Failed : StoreStatus::Denied;
        if (WritesStore()) Ignoring([&] { saved = banners_.SaveStopAds(); });
        // The switch belongs to the settings, which a browser at low integrity may not change: it holds for
        // this browser thread, and the user learns where to make it last.
        if (saved == StoreStatus::Denied) SetStatusText(S(texts::kStatusNotKept));
    } else if (key == texts::kKeyPopup) {
        if (!ports_.state.m_killerRunning) {
            ports_.state.m_killerRunning = true;
            engine_.ShowStarted();
            engine_.StartEngine();
        } else {
            ports_.state.m_killerRunning = false;
            engine_.ShowStopped();
            engine_.StopEngine();
        }
    } else if (key == texts::kKeyConfig) {
        OpenConfigManager(kShowSettings);
    } else if (key == texts::kKeyHelp) {
        Navigate(S(texts::kSupportUrl));
    } else if (key == texts::kKeyAbout) {
        OpenConfigManager(kShowAbout);
    } else if (buttonKey == texts::kKeySearch) {
        int16_t position = static_cast<int16_t>(index);
        search_.DoSearch(position);
    }
}

void Toolbar::MouseDown() {
    FinishStartUp();
    Ignoring([&] { engine_.RefreshStatus(); });
}

void Toolbar::HistoryClick() {
    FinishStartUp();
    search_.DoSearch(ports_.state.m_searchIndex);
}

void Toolbar::OpenConfigManager(int32_t showType) {
    // The configuration manager is optional: failures are silent.
    Ignoring([&] {
        auto manager = ports_.configManager.Create();
        int32_t show = showType;
        if (manager) manager->ConfigInstance(show);
    });
}

std::vector<MenuEntry> Toolbar::ConfigMenu() {
    return {{S(texts::kMenuHideBanners), S(texts::kKeyBanner)},
            {S(texts::kMenuHidePopups), S(texts::kKeyPopup)},
            {},
            {S(texts::kMenuSettings), S(texts::kKeyConfig)},
            {},
            {S(texts::kMenuHelp), S(texts::kKeyHelp)},
            {S(texts::kMenuAbout), S(texts::kKeyAbout)}};
}

std::vector<int32_t> Toolbar::MarkedPositions(int32_t itemCount) const {
    std::vector<int32_t> marked;
    const ModuleState& state = ports_.state;
    if (state.m_openMenu == 1) {
        if (state.m_stopAds && itemCount > 0) marked.push_back(0);
        if (state.m_killerRunning && itemCount > 1) marked.push_back(1);
    } else if (state.m_openMenu == 2) {
        if (state.m_searchIndex >= 1 && itemCount >= state.m_searchIndex)
            marked.push_back(state.m_searchIndex - 1);
    }
    return marked;
}

int32_t Toolbar::TranslateKey(const KeyMessage& message, EditField& field) {
    FinishStartUp();
    return keys_.TranslateKey(message, field);
}

}  // namespace velmora::toolbar
