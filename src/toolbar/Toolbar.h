#pragma once
// The toolbar window's behaviour: start-up and shut-down, button and menu commands, which menu entries
// carry the mark, the browser link and its events, the search box's keys.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/Registry.h"
#include "toolbar/BannerHider.h"
#include "toolbar/BlockedWindows.h"
#include "toolbar/EngineDisplay.h"
#include "toolbar/KeyHandler.h"
#include "toolbar/ModuleState.h"
#include "toolbar/SearchBox.h"
#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar {

struct ToolbarPorts {
    RegistryStore& store;
    ToolbarView& view;
    EngineLink& engine;
    ConfigManagerLink& configManager;
    MessageBox& box;
    MessagePump& pump;
    ModuleState& state;
    BrowserProcess& process;
};

// An entry of a drop-down menu; a separator has no text.
struct MenuEntry {
    std::string text;
    std::string key;
    bool IsSeparator() const { return text.empty(); }
};

enum ConfigShow : int32_t { kShowSettings = 1, kShowAbout = 3 };

// A blocked window as its drop-down menu shows it: the address, and its two commands' texts. allowText is
// empty for an address without a site, which cannot be allowed.
struct BlockedMenuEntry {
    std::string address;
    std::string label;
    std::string openText;
    std::string allowText;
};

enum class BlockedCommand { OpenWindow, AllowSite };

class Toolbar {
  public:
    // lngHwnd: the toolbar window's handle; lngMemLoc: its identity for the engine.
    Toolbar(ToolbarPorts ports, int32_t lngHwnd, int32_t lngMemLoc);

    void StartUp();
    // The start-up in two parts, so that a browser window opens without waiting for its toolbar.
    // BeginStartUp reads the banner settings, which the first page needs. FinishStartUp, once the window is
    // shown and its browser idle, reads the search settings, fills the search box's history (the box exists
    // by then) and runs the engine check; a command that comes earlier finishes the start-up first. The engine's own questions (a new window, an address the store
    // refused) and the shut-down run a pending engine check first, so that the engine sees the same calls in
    // the same order.
    void BeginStartUp();
    void FinishStartUp();
    bool StartUpPending() const { return searchPending_ || engineCheckPending_; }
    // True while a browser event is being handled; its handling may let messages run (the banner scan, a
    // question to the engine), and the rest of the start-up does not run inside it when idle comes there.
    bool HandlingBrowserEvent() const { return eventDepth_ > 0; }
    // The deferred engine check, as start-up runs it: its status texts reach no browser. Nothing when none
    // is pending.
    void RunEngineCheck();
    bool EngineCheckPending() const { return engineCheckPending_; }
    void ShutDown();
    // The band is shown again after being hidden (a browser with tabs shows one tab's toolbar at a time):
    // the display follows the engine's state, which another tab's toolbar or the settings window may have
    // changed while it was hidden. The status bar is the page's: nothing is written there.
    void ShownAgain();

    // The browser of the window that hosts the band; replacing it ends the old one's event connection.
    void SetInternetExplorer(std::unique_ptr<Browser> browser);
    Browser* InternetExplorer() const { return m_ie.get(); }

    // Browser events. topLevel: the window's own page, not one of its frames.
    void BeforeNavigate2(const std::string& url, bool topLevel);
    void DocumentComplete();
    // A window about to open at url (NewWindow3, with its flags): sets cancel when the engine blocks it, and
    // counts it as blocked on this page. A window already cancelled is not asked about; any failure lets the
    // window open, for the engine's watcher to judge. The flags go to the engine as they came: it alone
    // knows what they allow.
    void NewWindow3(const std::string& url, int32_t flags, bool& cancel);

    // The windows blocked on this page and their menu. Opening the menu takes the entries as they are then:
    // a command chosen acts on the entry the user saw, even when a window blocked meanwhile moved the list.
    const BlockedWindows& Blocked() const { return blocked_; }
    const std::vector<BlockedMenuEntry>& OpenBlockedMenu();
    // The command of the index-th (from 0) entry of the menu last opened; nothing for an index it does not
    // have. Both go through the engine; "allow" says in the status bar what became of it.
    void BlockedMenuClick(int32_t index, BlockedCommand command);

    // Toolbar events, by button key; a menu entry by its key, its button's key and its 1-based position.
    void ButtonClick(const std::string& key);
    void ButtonDropDown(const std::string& key);
    void ButtonMenuClick(const std::string& key, const std::string& buttonKey, int32_t index);
    void MouseDown();
    void HistoryClick();
    void PauseTimerTick() { engine_.PauseTimerTick(); }

    void OpenConfigManager(int32_t showType);
    void DoSearch(int16_t& iSrchIndex) {
        FinishStartUp();
        search_.DoSearch(iSrchIndex);
    }

    // The menus, built afresh each time one opens.
    static std::vector<MenuEntry> ConfigMenu();
    const std::vector<std::string>& SearchMenu() const { return search_.SearchMenu(); }
    // Positions of the entries of the opening menu (of itemCount entries) that get the mark.
    std::vector<int32_t> MarkedPositions(int32_t itemCount) const;

    int32_t TranslateKey(const KeyMessage& message, EditField& field);

    // Errors are ignored; nothing happens without a browser.
    void SetStatusText(const std::string& text);
    void Navigate(const std::string& url);

    bool Loaded() const { return registry_.has_value(); }
    EngineDisplay& Engine() { return engine_; }
    BannerHider& Banners() { return banners_; }
    SearchBox& Search() { return search_; }

  private:
    // Both start-ups begin here: the store, whether the browser runs in Protected Mode (asked once) and
    // otherwise whether the store refuses this process its writes.
    void OpenStore();
    // Whether this toolbar writes the store itself; in Protected Mode the browser would redirect the
    // write into its virtual store and serve the copy to every later read.
    bool WritesStore() const { return !ports_.state.m_protectedMode; }
    void LoadSearchSettings();
    void OpenBlockedWindow(const std::string& url);
    void AllowBlockedSite(const std::string& url);

    ToolbarPorts ports_;
    std::optional<Registry> registry_;
    std::unique_ptr<Browser> m_ie;
    // Protected Mode's writable part of the user's registry, for the search box's own state.
    std::unique_ptr<RegistryStore> writeable_;
    EngineDisplay engine_;
    BannerHider banners_;
    SearchBox search_;
    KeyHandler keys_;
    BlockedWindows blocked_;
    std::vector<BlockedMenuEntry> blockedMenu_;
    bool searchPending_ = false;
    bool engineCheckPending_ = false;
    bool quietStatus_ = false;
    int eventDepth_ = 0;
};

}  // namespace velmora::toolbar
