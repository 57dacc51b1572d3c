#pragma once
// In-memory stand-ins for the toolbar's ports, and a fixture that wires them to one toolbar.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakes/EngineFakes.h"
#include "fakes/MemoryRegistryStore.h"
#include "toolbar/Band.h"
#include "toolbar/Toolbar.h"

namespace velmora::fakes {

// The browser's answers about its process; the writable part of the user's registry is lowStore, which
// outlives the toolbars that were handed it.
class FakeBrowserProcess : public toolbar::BrowserProcess {
  public:
    toolbar::ProtectedModeAnswer answer = toolbar::ProtectedModeAnswer::Unknown;
    bool fails = false;          // every call throws
    bool givesWriteable = true;  // WriteableUserStore answers with lowStore
    MemoryRegistryStore lowStore;
    int questions = 0;

    toolbar::ProtectedModeAnswer IsProtectedModeProcess() override;
    std::unique_ptr<RegistryStore> WriteableUserStore() override;
};

// An element of a fake document; a property left as nothing makes its read fail.
struct FakeElement {
    std::string tag;
    toolbar::DomValue height;
    toolbar::DomValue width;
    std::string visibility;
    bool widthSet = false;
    int32_t widthWritten = -1;
    bool read = false;  // any property was read
};

class FakeBrowser : public toolbar::Browser {
  public:
    struct Shared {
        std::vector<std::string> statusTexts;
        std::vector<std::string> navigations;
        std::vector<std::string> newWindows;
        std::vector<FakeElement> elements;
        bool documentReady = true;
        bool failStatus = false;
        bool alive = false;
    };
    explicit FakeBrowser(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
        shared_->alive = true;
    }
    ~FakeBrowser() override { shared_->alive = false; }
    void SetStatusText(const std::string& text) override;
    void Navigate2(const std::string& url) override { shared_->navigations.push_back(url); }
    void OpenInNewWindow(const std::string& url) override { shared_->newWindows.push_back(url); }
    std::unique_ptr<toolbar::Document> CurrentDocument() override;

  private:
    std::shared_ptr<Shared> shared_;
};

struct EngineCall {
    std::string name;
    int32_t hwnd = 0;
    int32_t memLoc = 0;
    int32_t type = 0;
    std::string url;    // BlockNewWindow3, AllowOnce and AllowSite only
    int32_t flags = 0;  // BlockNewWindow3 only
};

// The engine with its one state; every controller, Popup and call is counted.
class FakeEngineLink : public toolbar::EngineLink {
  public:
    std::unique_ptr<toolbar::EngineController> Create() override;
    int32_t status = 2;
    bool notRegistered = false;
    bool failCalls = false;
    // The engine's answer to BlockNewWindow3.
    bool blocks = false;
    std::vector<EngineCall> calls;
    int liveControllers = 0;
    int livePopups = 0;
    // AllowSite's answer, or its error's description when not empty.
    std::string allowSiteEntry;
    std::string allowSiteError;
    // The addresses handed over with RecordLastURL, in order.
    std::vector<std::string> recorded;
    std::vector<std::string> Names() const;
};

class FakeToolbarView : public toolbar::ToolbarView {
  public:
    void SetPauseEnabled(bool enabled) override { pauseEnabled = enabled; }
    void SetPauseTooltip(const std::string& text) override { pauseTooltip = text; }
    void SetSearchTooltip(const std::string& text) override { searchTooltip = text; }
    void StartPauseTimer(int32_t milliseconds) override;
    void StopPauseTimer() override { timerRunning = false; }
    void ShowBlockedCount(int32_t count) override { blockedShown.push_back(count); }
    std::string SearchText() override { return searchText; }
    int32_t HistoryCount() override { return static_cast<int32_t>(history.size()); }
    std::string HistoryItem(int32_t index) override { return history.at(index); }
    void InsertHistory(int32_t index, const std::string& text) override;
    void RemoveHistory(int32_t index) override { history.erase(history.begin() + index); }
    int32_t HistorySelection() override { return selection; }

    bool pauseEnabled = true;  // as the window is loaded
    std::string pauseTooltip = "Pause Popup Killer";
    std::string searchTooltip = "Search the Web";
    bool timerRunning = false;
    int32_t timerInterval = 0;
    int timerStarts = 0;
    std::string searchText;
    std::vector<std::string> history;
    int32_t selection = -1;
    std::vector<int32_t> blockedShown;
};

// An edit field with the Windows semantics the key handler relies on.
class FakeEditField : public toolbar::EditField {
  public:
    void GetSelection(int32_t& start, int32_t& end) override;
    std::string Text() override { return text; }
    void SetText(const std::string& value) override { text = value; }
    void SetSelection(int32_t start, int32_t end) override;
    void CallWindowProcedure(const toolbar::KeyMessage& message) override { forwarded.push_back(message); }

    std::string text;
    int32_t selStart = 0;
    int32_t selEnd = 0;
    std::vector<toolbar::KeyMessage> forwarded;
};

// Records the band's steps in order; a step named in failing throws.
class FakeBandParts : public toolbar::BandParts {
  public:
    void LoadWindow() override { Step("LoadWindow"); }
    void UnloadWindow() override { Step("UnloadWindow"); }
    void AttachBrowserFromSite() override { Step("AttachBrowserFromSite"); }
    void DetachBrowser() override { Step("DetachBrowser"); }
    void TrackFocus() override { Step("TrackFocus"); }
    void UntrackFocus() override { Step("UntrackFocus"); }
    void InstallMenuMarks() override { Step("InstallMenuMarks"); }
    void RemoveMenuMarks() override { Step("RemoveMenuMarks"); }
    uint64_t SiteWindow() override;
    uint64_t AdoptWindow(uint64_t parent) override;
    void ShowWindow(uint64_t window, bool show) override;
    void ReportFocus(bool focused) override { Step(focused ? "ReportFocus 1" : "ReportFocus 0"); }

    std::vector<std::string> steps;
    std::vector<std::string> failing;
    uint64_t siteWindow = 0x5000;
    uint64_t bandWindow = 0x7000;

  private:
    void Step(const std::string& name);
};

// Every fake wired to one toolbar.
struct ToolbarFixture {
    explicit ToolbarFixture(toolbar::ModuleState& sharedState) : state(sharedState) {}
    ToolbarFixture() : state(ownState) {}

    // Gives the toolbar a browser that shares its records with this fixture.
    void AttachBrowser();
    void SetText(const std::string& key, const std::string& name, const std::string& text);
    std::optional<std::string> Text(const std::string& key, const std::string& name) const;
    // The same under the settings key.
    void SetSetting(const std::string& name, const std::string& text);
    std::optional<std::string> Setting(const std::string& name) const;
    void AddSearchEngine(int32_t n, const std::string& name, const std::string& url, bool use);
    void AddBanner(int32_t n, const std::string& width, const std::string& height, const std::string& use);

    toolbar::ModuleState ownState;
    toolbar::ModuleState& state;
    MemoryRegistryStore store;
    FakeToolbarView view;
    FakeEngineLink engine;
    FakeConfigManagerLink configManager;
    RecordingMessageBox box;
    FakeMessagePump pump;
    FakeBrowserProcess process;
    std::shared_ptr<FakeBrowser::Shared> browser = std::make_shared<FakeBrowser::Shared>();
    static constexpr int32_t kHwnd = 0x40010;
    static constexpr int32_t kMemLoc = 77;
    toolbar::Toolbar toolbar{
        toolbar::ToolbarPorts{store, view, engine, configManager, box, pump, state, process}, kHwnd, kMemLoc};
};

}  // namespace velmora::fakes
