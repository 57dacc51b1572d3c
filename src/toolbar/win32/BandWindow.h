#pragma once
// frmBand: the toolbar window. A borderless window holding the common-controls toolbar tbrBand (config
// drop-down, separator, pause, the placeholder under the search box, search drop-down, and the count of
// the windows blocked on this page with their drop-down, hidden while there are none), the editable
// combo box cboSearch and the pause display timer. The window is made when the band is sited, its
// controls once the browser is idle after showing the window, so that they cost the window's opening
// nothing. It turns their messages into the core's events and
// shows what the core decides.
#include "shared/win32/WinInclude.h"

#include <commctrl.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/win32/adapters/Win32MessageBox.h"
#include "engine/win32/adapters/Win32MessagePump.h"
#include "engine/win32/server/ComConfigManagerLink.h"
#include "shared/win32/Win32RegistryStore.h"
#include "toolbar/Toolbar.h"
#include "toolbar/win32/ComEngineLink.h"
#include "toolbar/win32/IeBrowserProcess.h"

namespace velmora::toolbar::shell {

class BandWindow final : public ToolbarView {
  public:
    BandWindow() = default;
    BandWindow(const BandWindow&) = delete;
    BandWindow& operator=(const BandWindow&) = delete;
    ~BandWindow() override;

    // Creates the window and begins the toolbar's start-up; nothing when it is loaded. False on failure.
    bool Load();
    // Runs the shut-down and destroys the window; nothing when it is not loaded.
    void Unload();
    bool Loaded() const { return window_ != nullptr; }
    // The band was shown: the controls and the rest of the start-up (the search settings and history, the
    // engine check) wait until the browser is idle, off the window's opening path. Shown again (its tab
    // brought to the front), it shows the engine's state afresh.
    void Shown();
    // Called when the controls have been made (after siting).
    void SetControlsCreated(std::function<void()> handler) { controlsCreated_ = std::move(handler); }

    HWND Handle() const { return window_; }
    HWND SearchBox() const { return combo_; }
    HWND SearchEdit() const;
    HWND ToolbarControl() const { return toolbar_; }
    // The loaded window's toolbar core; null when not loaded.
    Toolbar* Core() const { return Loaded() ? core_.get() : nullptr; }
    // Width the controls need, in pixels.
    int IdealWidth() const;

    // ToolbarView
    void SetPauseEnabled(bool enabled) override;
    void SetPauseTooltip(const std::string& text) override { pauseTip_ = text; }
    void SetSearchTooltip(const std::string& text) override { searchTip_ = text; }
    void StartPauseTimer(int32_t milliseconds) override;
    void StopPauseTimer() override;
    void ShowBlockedCount(int32_t count) override;
    std::string SearchText() override;
    int32_t HistoryCount() override;
    std::string HistoryItem(int32_t index) override;
    void InsertHistory(int32_t index, const std::string& text) override;
    void RemoveHistory(int32_t index) override;
    int32_t HistorySelection() override { return selection_; }
    // The search box's text was edited by the toolbar itself.
    void SearchTextEdited() { selection_ = -1; }

    // The tooltips as they are now ("pause", "search"), for tests of the window.
    const std::string& PauseTooltip() const { return pauseTip_; }
    const std::string& SearchTooltip() const { return searchTip_; }
    int32_t BlockedCountShown() const { return blockedCount_; }

    static int QueryMarks(HWND toolbar, int itemCount, int* positions, int capacity);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Makes the controls and finishes the core's start-up; nothing when done. The controls' commands reach
    // the core only after it.
    void FinishStartUp();
    void CreateControls();
    void CreateToolbarControl();
    void CreateSearchBox();
    void Layout();
    LRESULT OnNotify(NMHDR& header);
    void OnCommand(WORD id, WORD code, HWND control);
    void OnDropDown(int command);
    void OnBlockedDropDown();
    // Shows the menu for the button command under it; the chosen command id, 0 for none.
    UINT TrackMenu(HMENU menu, int command);
    void UpdateBlockedButton();
    const char* KeyOf(int command) const;

    HWND window_ = nullptr;
    HWND toolbar_ = nullptr;
    HWND combo_ = nullptr;
    bool controlsMade_ = false;
    bool imagesKept_ = false;  // the thread's button images, shared with its other toolbar windows
    bool pauseEnabled_ = true;  // as the engine last showed it, for a toolbar control made later
    int32_t blockedCount_ = 0;  // likewise
    std::wstring blockedText_;
    HFONT font_ = nullptr;

    win32::Win32RegistryStore store_;
    ComEngineLink engine_;
    engine::server::ComConfigManagerLink configManager_;
    engine::win32::Win32MessageBox box_;
    engine::win32::Win32MessagePump pump_;
    IeBrowserProcess process_;
    std::unique_ptr<Toolbar> core_;
    std::function<void()> controlsCreated_;
    std::wstring tipBuffer_;
    std::string pauseTip_;
    std::string searchTip_;
    int32_t selection_ = -1;
    bool unloading_ = false;
};

// Command identifiers of the toolbar's buttons.
enum ButtonId : int {
    kIdConfig = 101,
    kIdPause = 102,
    kIdPlaceholder = 103,
    kIdSearch = 104,
    kIdBlocked = 105
};

}  // namespace velmora::toolbar::shell
