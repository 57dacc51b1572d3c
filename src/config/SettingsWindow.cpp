/*
 * Runs the settings window's life and its event handlers. The constructor fixes the control
 * collection the binding walks; Create connects to the engine, sets up the tray icon, writes
 * defaults and loads the settings; Unload releases those links once. Tray menu commands only set a
 * request flag and start tmMenu, and tmMenu_Timer later sends one request to the engine and
 * updates the menu. The list handlers edit the Exclude, Banners and Search controls in place and
 * enable Apply, leaving the store to SaveAllSettings from OK or Apply.
 */
#include "config/SettingsWindow.h"

#include <algorithm>
#include <limits>

#include "config/ConfigTexts.h"
#include "config/EditorDialogs.h"
#include "shared/AutomationError.h"
#include "shared/SettingsDefaults.h"

namespace velmora::config {

// Since c_'s members are references, &c_.x is the address of the shell's control itself.
// LoadControl and SaveControl identify controls by comparing against these addresses.
SettingsWindow::SettingsWindow(WindowPorts ports, SettingsView& view, SettingsControls controls)
    : ports_(std::move(ports)), view_(view), c_(controls) {
    // The binding walks the controls in this order.
    collection_ = {
        {ControlKind::OptionButton, "optStartup", &c_.optStartup},
        {ControlKind::OptionButton, "optLoadWithKiller", &c_.optLoadWithKiller},
        {ControlKind::OptionButton, "optLoadFromMenu", &c_.optLoadFromMenu},
        {ControlKind::CheckBox, "chkPlaySound", &c_.chkPlaySound},
        {ControlKind::CheckBox, "chkBeep", &c_.chkBeep},
        {ControlKind::Button, "cmdSoundFile", &c_.cmdSoundFile},
        {ControlKind::Button, "cmdTestSound", &c_.cmdTestSound},
        {ControlKind::TextBox, "txtSpeed", &c_.txtSpeed},
        {ControlKind::TextBox, "txtPause", &c_.txtPause},
        {ControlKind::ComboBox, "cboPauseKey", &c_.cboPauseKey},
        {ControlKind::ListBox, "lstExclude", &c_.lstExclude},
        {ControlKind::Button, "cmdAddURL", &c_.cmdAddURL},
        {ControlKind::Button, "cmdRemoveURL", &c_.cmdRemoveURL},
        {ControlKind::ListBox, "lstClosedWnd", &c_.lstClosedWnd},
        {ControlKind::Button, "cmdRefreshLog", &c_.cmdRefreshLog},
        {ControlKind::Button, "cmdAddTo", &c_.cmdAddTo},
        {ControlKind::ListView, "lvwBanners", &c_.lvwBanners},
        {ControlKind::Button, "cmdAddSize", &c_.cmdAddSize},
        {ControlKind::Button, "cmdRemoveSize", &c_.cmdRemoveSize},
        {ControlKind::ListView, "lvwSearchURLs", &c_.lvwSearchURLs},
        {ControlKind::Button, "cmdAddSearch", &c_.cmdAddSearch},
        {ControlKind::Button, "cmdEditSearch", &c_.cmdEditSearch},
        {ControlKind::Button, "cmdRemoveSearch", &c_.cmdRemoveSearch},
        {ControlKind::Button, "cmdOK", &c_.cmdOK},
        {ControlKind::Button, "cmdApply", &c_.cmdApply},
        {ControlKind::Button, "cmdCancel", &c_.cmdCancel},
        {ControlKind::MenuItem, "mnuStartKiller", &c_.mnuStartKiller},
        {ControlKind::MenuItem, "mnuStopKiller", &c_.mnuStopKiller},
        {ControlKind::MenuItem, "mnuPauseKiller", &c_.mnuPauseKiller},
    };
}

// Unload returns at once after its first run, so calling it before destruction makes this a no-op.
SettingsWindow::~SettingsWindow() {
    Unload();
}

// Masking to 31 bits keeps the result non-negative in int32_t.
int32_t SettingsWindow::ObjectAddress() const {
    // The engine only compares it with the one given at registration: the low bits of the address will do.
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) & 0x7FFFFFFF);
}

void SettingsWindow::Create() {
    // Apply stays disabled until SettingsChanged runs outside a load.
    c_.cmdApply.SetEnabled(false);
    tmMenu = ports_.timers.CreateTimer();
    tmMenu->SetInterval(kMenuTimerInterval);
    tmMenu->SetFiredHandler([this](int32_t) { tmMenu_Timer(); });
    // The engine is connected before the settings are loaded.
    ConnectEngine();
    SetUpTrayIcon();
    b_OKtoUnload = false;
    m_bStartRequest = m_bStopRequest = m_bPauseRequest = false;
    // Runs before LoadAllSettings, so what it stores is there for the load.
    WriteDefaultSettings(ports_.store, ports_.exeFolder);
    // The lists are cleared and sized here even if LoadControl throws before it reaches them.
    PrepareBannerList(c_.lvwBanners);
    PrepareSearchList(c_.lvwSearchURLs);
    LoadAllSettings();
}

void SettingsWindow::ConnectEngine() {
    try {
        m_oPopup = ports_.engine.PopupInstance(view_.Handle(), ObjectAddress(), kConfigManagerClient, *this);
        // Set only when PopupInstance returned, so Unload releases only a registration that
        // happened.
        engineRegistered_ = true;
    } catch (const AutomationError&) {
        m_oPopup.reset();
    }
    if (!m_oPopup) return;
    try {
        const int32_t status = m_oPopup->CurrentStatus();
        // Paused shows the stopped state, as the Paused event does; any other status leaves the
        // menu as it is.
        if (status == kStarted) ShowStartedState();
        if (status == kStopped || status == kPaused) ShowStoppedState();
    } catch (const AutomationError&) {
    }
}

void SettingsWindow::SetUpTrayIcon() {
    m_oShellIcon = std::make_unique<ShellNotification>(ports_.notifyIcon, ports_.timers, ports_.traySubclass,
                                                       ports_.notifyRecordSize);
    m_oShellIcon->InitShellNotify(view_.Handle(), kTrayCallbackMessage);
    m_oShellIcon->ToolTip = std::string(texts::kToolTip);
    m_oShellIcon->AddIcon(Picture::TrayNormal);
    m_aTrayPics = {Picture::TrayFrame0, Picture::TrayFrame1, Picture::TrayFrame2, Picture::None};
}

void SettingsWindow::Unload() {
    // Guards against a second run from the destructor.
    if (unloaded_) return;
    unloaded_ = true;
    if (tmMenu) tmMenu->StopTimer();
    m_oPopup.reset();
    m_oShellIcon.reset();
    // The engine is released only if the registration in ConnectEngine succeeded.
    if (!engineRegistered_) return;
    try {
        ports_.engine.Release(view_.Handle(), ObjectAddress(), kConfigManagerClient);
    } catch (const AutomationError&) {
    }
}

bool SettingsWindow::QueryUnload(bool fromCloseBox) {
    // Only a close-box request is cancelled, and only while b_OKtoUnload is false; mnuExit_Click
    // sets it first, so its PostClose goes through.
    if (fromCloseBox && !b_OKtoUnload) {
        view_.Hide();
        return true;
    }
    return false;
}

void SettingsWindow::ShowStartedState() {
    c_.mnuStartKiller.SetEnabled(false);
    c_.mnuStopKiller.SetEnabled(true);
    c_.mnuPauseKiller.SetEnabled(true);
}

void SettingsWindow::ShowStoppedState() {
    c_.mnuStartKiller.SetEnabled(true);
    c_.mnuStopKiller.SetEnabled(false);
    c_.mnuPauseKiller.SetEnabled(false);
}

void SettingsWindow::SettingsChanged() {
    // During a load, programmatic changes do not enable Apply.
    if (m_bLoading) return;
    c_.cmdApply.SetEnabled(true);
}

void SettingsWindow::cmdOK_Click() {
    SaveAllSettings();
    view_.Hide();
    c_.cmdApply.SetEnabled(false);
}

void SettingsWindow::cmdApply_Click() {
    SaveAllSettings();
    // Apply also asks the engine to Reset, which OK does not do.
    if (m_oPopup) {
        try {
            m_oPopup->Reset();
        } catch (const AutomationError&) {
        }
    }
    c_.cmdApply.SetEnabled(false);
}

void SettingsWindow::cmdCancel_Click() {
    // Discards unsaved edits by reading the store again.
    LoadAllSettings();
    view_.Hide();
}

void SettingsWindow::lblNavSite_Click() {
    ports_.webPages.Open(std::string(texts::kWebAddress));
}

bool SettingsWindow::MenuTimerRunning() const {
    return tmMenuEnabled_;
}

void SettingsWindow::mnuStartKiller_Click() {
    m_bStartRequest = true;
    // The timer starts only when it is not already running, so clicks within one interval share
    // one tick.
    if (!tmMenuEnabled_) tmMenu->StartTimer(view_.Handle());
    tmMenuEnabled_ = true;
}

void SettingsWindow::mnuStopKiller_Click() {
    m_bStopRequest = true;
    if (!tmMenuEnabled_) tmMenu->StartTimer(view_.Handle());
    tmMenuEnabled_ = true;
}

void SettingsWindow::mnuPauseKiller_Click() {
    m_bPauseRequest = true;
    if (!tmMenuEnabled_) tmMenu->StartTimer(view_.Handle());
    tmMenuEnabled_ = true;
}

void SettingsWindow::mnuExit_Click() {
    b_OKtoUnload = true;
    view_.PostClose();
}

void SettingsWindow::tmMenu_Timer() {
    // One tick serves one request, start before stop before pause. Any other flag stays set until
    // the next menu click restarts the timer.
    tmMenu->StopTimer();
    tmMenuEnabled_ = false;
    // Without the engine a command has nothing to reach: it is dropped and the menu stays as it is.
    try {
        if (m_bStartRequest) {
            m_bStartRequest = false;
            // The flag is cleared before the check, so a missing engine drops the request.
            if (!m_oPopup) return;
            m_oPopup->StartKiller();
            ShowStartedState();
        } else if (m_bStopRequest) {
            m_bStopRequest = false;
            if (!m_oPopup) return;
            m_oPopup->StopKiller();
            ShowStoppedState();
        } else if (m_bPauseRequest) {
            m_bPauseRequest = false;
            // The menu is left to the Paused event, which shows the stopped state.
            if (m_oPopup) m_oPopup->PauseKiller();
        }
    } catch (const AutomationError&) {
    }
}

void SettingsWindow::TrayMessage(TrayAction action) {
    if (action == TrayAction::ShowWindow) view_.Show();
    if (action == TrayAction::ShowMenu) view_.ShowTrayMenu();
}

// ---- "Exclude " ----

void SettingsWindow::cmdAddURL_Click() {
    AddUrlDialog dialog(c_.lstExclude, ports_.messages);
    ports_.dialogs.ShowModal(dialog);
    SettingsChanged();
}

void SettingsWindow::lstExclude_Click() {
    // Remove is enabled only while an item is selected.
    c_.cmdRemoveURL.SetEnabled(c_.lstExclude.ListIndex() >= 0 && c_.lstExclude.Count() > 0);
}

void SettingsWindow::cmdRemoveURL_Click() {
    ListBox& list = c_.lstExclude;
    const int32_t i = list.ListIndex();
    if (i >= 0) {
        list.RemoveItem(i);
        if (list.Count() > 0) {
            // The selection moves to the previous item, or to the first: removing index 0 of three
            // selects the new index 0.
            list.SetListIndex(i > 0 ? i - 1 : 0);
            lstExclude_Click();
        }
        // Apply is enabled directly here, not through SettingsChanged.
        c_.cmdApply.SetEnabled(true);
    }
    if (list.Count() == 0) c_.cmdRemoveURL.SetEnabled(false);
}

// ---- "Banners " ----

void SettingsWindow::cmdAddSize_Click() {
    // Counts the rows beyond the first four, which cmdRemoveSize_Click protects; 6 rows give 2,
    // and fewer than four give a negative count, clamped to int16_t.
    const int32_t added = c_.lvwBanners.Count() - 4;
    const auto count = static_cast<int16_t>(
        std::clamp<int32_t>(added, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    AddBannerSizeDialog dialog(c_.lvwBanners, count, ports_.messages);
    ports_.dialogs.ShowModal(dialog);
    SettingsChanged();
}

void SettingsWindow::cmdRemoveSize_Click() {
    const int32_t selected = c_.lvwBanners.SelectedIndex();
    if (selected < 0) return;
    // Indexes 0 to 3 are the protected rows.
    if (selected + 1 <= 4) {
        ports_.messages.Show(std::string(texts::kDefaultBannerProtected), std::string(texts::kMessageCaption),
                             MessageIcon::Information);
        return;
    }
    c_.lvwBanners.RemoveItem(selected);
    SettingsChanged();
}

// ---- "Search" ----

void SettingsWindow::cmdAddSearch_Click() {
    AddSearchDialog dialog(c_.lvwSearchURLs, ports_.messages);
    ports_.dialogs.ShowModal(dialog);
    SettingsChanged();
}

void SettingsWindow::cmdEditSearch_Click() {
    const int32_t selected = c_.lvwSearchURLs.SelectedIndex();
    if (selected < 0) return;
    AddSearchDialog dialog(c_.lvwSearchURLs, ports_.messages);
    dialog.SearchName(c_.lvwSearchURLs.Text(selected));
    dialog.SearchURL(c_.lvwSearchURLs.SubItem(selected, 1));
    // The dialog gets the row as 1-based text: row 0 becomes "1".
    dialog.SearchIndex(std::to_string(selected + 1));
    ports_.dialogs.ShowModal(dialog);
    SettingsChanged();
}

void SettingsWindow::cmdRemoveSearch_Click() {
    const int32_t selected = c_.lvwSearchURLs.SelectedIndex();
    if (selected < 0) return;
    c_.lvwSearchURLs.RemoveItem(selected);
    SettingsChanged();
}

// ---- Program changes of check boxes and option buttons raise their clicks, as user changes do ----

void SettingsWindow::SetCheck(CheckBox& box, int32_t value) {
    // No click is raised when the value is unchanged.
    if (box.Value() == value) return;
    box.SetValue(value);
    if (&box == &c_.chkPlaySound) chkPlaySound_Click();
    if (&box == &c_.chkBeep) chkBeep_Click();
}

void SettingsWindow::SelectOption(OptionButton& option) {
    for (OptionButton* each : {&c_.optStartup, &c_.optLoadWithKiller, &c_.optLoadFromMenu}) {
        // Exactly the given option is set and the other two are cleared.
        each->SetValue(each == &option);
    }
    // optStartup_Click is raised whichever option was chosen; during a load it does nothing
    // because m_bLoading is set.
    optStartup_Click();
}

}  // namespace velmora::config
