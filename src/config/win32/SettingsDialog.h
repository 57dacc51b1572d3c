#pragma once
// frmConfig on Windows: the dialog from the resource script, its controls as the core's control objects,
// and every notification forwarded to the core's handlers.
#include "shared/win32/WinInclude.h"

#include <functional>
#include <memory>
#include <vector>

#include "config/SettingsWindow.h"
#include "config/win32/Win32Controls.h"
#include "shared/win32/Handles.h"

namespace velmora::config::win32 {

class SettingsDialog : public SettingsView {
  public:
    // Creates the dialog hidden; nothing when it cannot be created.
    static std::unique_ptr<SettingsDialog> Create(HINSTANCE instance);
    ~SettingsDialog() override;

    HWND Hwnd() const { return hwnd_.Get(); }
    HMENU TrayMenu() const { return trayMenu_; }
    SettingsControls Controls();
    // Events go to the model from here on; onClosed runs when a close goes through.
    void Attach(SettingsWindow* model, std::function<void()> onClosed);

    // SettingsView
    WindowHandle Handle() const override;
    void Show() override;
    void Hide() override;
    bool Visible() const override;
    void SelectTab(int index) override;
    void ShowTrayMenu() override;
    void PostClose() override;

  private:
    explicit SettingsDialog(HINSTANCE instance) : instance_(instance) {}
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Initialize(HWND hwnd);
    void OnCommand(UINT id, UINT code);
    void OnNotify(const NMHDR& header);
    void ShowPage(int index);
    void Close();
    // The tab's page as the tab itself draws it (classic face colour or the theme's texture), as a brush
    // whose pattern starts at the tab's client origin; NULL when it cannot be made.
    HBRUSH PageBrush();
    // Aligns the page brush in dc so that it continues the tab's drawing; true when window lies on the
    // tab's page.
    bool AlignPageBrush(HWND window, HDC dc);
    bool OnEraseBackground(HDC dc);

    HINSTANCE instance_;
    velmora::win32::UniqueHwnd hwnd_;
    HMENU menu_ = nullptr;
    HMENU trayMenu_ = nullptr;
    HICON icon_ = nullptr;
    SettingsWindow* model_ = nullptr;
    std::function<void()> onClosed_;
    bool closing_ = false;
    velmora::win32::UniqueGdiObject pageBitmap_;
    velmora::win32::UniqueGdiObject pageBrush_;
    SIZE pageSize_{};
    bool makingPageBrush_ = false;

    Win32OptionButton optStartup_, optLoadWithKiller_, optLoadFromMenu_;
    Win32CheckBox chkPlaySound_, chkBeep_;
    Win32Button cmdSoundFile_, cmdTestSound_;
    Win32TextBox txtSpeed_, txtPause_;
    Win32ComboBox cboPauseKey_;
    Win32ListBox lstExclude_;
    Win32Button cmdAddURL_, cmdRemoveURL_;
    Win32ListBox lstClosedWnd_;
    Win32Button cmdRefreshLog_, cmdAddTo_;
    Win32ListView lvwBanners_;
    Win32Button cmdAddSize_, cmdRemoveSize_;
    Win32ListView lvwSearchURLs_;
    Win32Button cmdAddSearch_, cmdEditSearch_, cmdRemoveSearch_;
    Win32Button cmdOK_, cmdApply_, cmdCancel_;
    Win32MenuItem mnuStartKiller_, mnuStopKiller_, mnuPauseKiller_;
};

// The message loop of the configuration manager's thread, with the dialog keys of its modeless window.
void RunMessageLoop(const std::function<HWND()>& modeless);

}  // namespace velmora::config::win32
