#pragma once
// frmConfig: the settings window's behaviour over its controls. The shell creates the window hidden,
// maps its control ids to these controls and forwards every event to the handlers below.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/ConfigPorts.h"
#include "config/Controls.h"
#include "config/ShellNotification.h"
#include "shared/Registry.h"

namespace velmora::config {

// The controls of frmConfig.
struct SettingsControls {
    // "Settings "
    OptionButton& optStartup;
    OptionButton& optLoadWithKiller;
    OptionButton& optLoadFromMenu;
    CheckBox& chkPlaySound;
    CheckBox& chkBeep;
    Button& cmdSoundFile;
    Button& cmdTestSound;
    TextBox& txtSpeed;
    TextBox& txtPause;
    ComboBox& cboPauseKey;
    // "Exclude "
    ListBox& lstExclude;
    Button& cmdAddURL;
    Button& cmdRemoveURL;
    // "Log "
    ListBox& lstClosedWnd;
    Button& cmdRefreshLog;
    Button& cmdAddTo;
    // "Banners "
    ListView& lvwBanners;
    Button& cmdAddSize;
    Button& cmdRemoveSize;
    // "Search"
    ListView& lvwSearchURLs;
    Button& cmdAddSearch;
    Button& cmdEditSearch;
    Button& cmdRemoveSearch;
    // Bottom row.
    Button& cmdOK;
    Button& cmdApply;
    Button& cmdCancel;
    // The tray menu.
    MenuItem& mnuStartKiller;
    MenuItem& mnuStopKiller;
    MenuItem& mnuPauseKiller;
};

enum class ControlKind { CheckBox, TextBox, ComboBox, ListBox, ListView, OptionButton, Button, MenuItem };

// One entry of the window's control collection.
struct CollectedControl {
    ControlKind kind;
    std::string name;
    Control* control;
};

enum CurrentStatus : int32_t { kStarted = 1, kStopped = 2, kPaused = 3 };
inline constexpr int32_t kConfigManagerClient = 2;
inline constexpr int32_t kMenuTimerInterval = 500;
inline constexpr int32_t kAnimationInterval = 250;

class SettingsWindow : public EngineEvents {
  public:
    SettingsWindow(WindowPorts ports, SettingsView& view, SettingsControls controls);
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;
    ~SettingsWindow() override;

    // Creation, once the window exists hidden: engine link, tray icon, load step.
    void Create();
    // The unload step: engine link and tray icon released. Runs once.
    void Unload();
    // A close request; true when it is cancelled (the window is hidden instead).
    bool QueryUnload(bool fromCloseBox);

    bool b_OKtoUnload = false;
    ShellNotification* ShellIcon() { return m_oShellIcon.get(); }
    WindowHandle Handle() const { return view_.Handle(); }
    SettingsView& View() { return view_; }
    const std::vector<CollectedControl>& ControlCollection() const { return collection_; }

    // Window handlers.
    void cmdOK_Click();
    void cmdApply_Click();
    void cmdCancel_Click();
    void SettingsChanged();
    void cboPauseKey_Change() { SettingsChanged(); }
    void udbSpeed_Change() { SettingsChanged(); }
    void udbPause_Change() { SettingsChanged(); }
    void lblNavSite_Click();
    void mnuStartKiller_Click();
    void mnuStopKiller_Click();
    void mnuPauseKiller_Click();
    void mnuShowConfig_Click() {
        MergeStoredExclude();
        view_.Show();
    }
    // The window became the active one: it shows what was added to the store meanwhile.
    void Activated() { MergeStoredExclude(); }
    void mnuExit_Click();
    void tmMenu_Timer();
    // Tray icon callbacks (the tray window procedure's decisions).
    void TrayMessage(TrayAction action);

    // "Exclude "
    // Adds to the list the store's entries that were added since the window read them (the engine's
    // "always allow" while the window is open); an entry the user removed here stays removed. Nothing when
    // the store cannot give its list whole.
    void MergeStoredExclude();
    void cmdAddURL_Click();
    void lstExclude_Click();
    void cmdRemoveURL_Click();
    // "Log " and the notice
    void RefreshLog();
    int32_t FindLogEntry(const std::string& text) const;
    void cmdRefreshLog_Click();
    void cmdAddTo_Click();
    void chkPlaySound_Click();
    void chkBeep_Click();
    void cmdSoundFile_Click();
    void cmdTestSound_Click() { PlayNotice(); }
    void PlayNotice();
    // "Banners "
    void cmdAddSize_Click();
    void cmdRemoveSize_Click();
    void lvwBanners_ItemCheck() { SettingsChanged(); }
    // "Search"
    void cmdAddSearch_Click();
    void cmdEditSearch_Click();
    void cmdRemoveSearch_Click();
    void lvwSearchURLs_ItemCheck() { SettingsChanged(); }
    // "Settings " start-up options
    void optStartup_Click() { SettingsChanged(); }

    // The binding.
    void LoadAllSettings();
    void SaveAllSettings();
    void LoadStartupOption(Registry& registry);
    void SaveStartupOption(Registry& registry);
    void PrepareBannerList(ListView& listView);
    void PrepareSearchList(ListView& listView);

    // EngineEvents
    void Killed(int32_t hwnd, const std::string& strCaption) override;
    void Started() override { ShowStartedState(); }
    void Stopped() override { ShowStoppedState(); }
    void Paused() override { ShowStoppedState(); }

    // State the tests and the shell look at.
    bool Loading() const { return m_bLoading; }
    bool EngineConnected() const { return m_oPopup != nullptr; }
    bool MenuTimerRunning() const;
    const std::string& SoundFile() const { return m_sSoundFile; }
    const std::string& StartupMode() const { return m_sStartup; }
    int32_t ObjectAddress() const;

  private:
    void ConnectEngine();
    void SetUpTrayIcon();
    void ShowStartedState();
    void ShowStoppedState();
    void SetCheck(CheckBox& box, int32_t value);
    void SelectOption(OptionButton& option);
    void ChooseSoundFile();
    // Reads a value of the settings key; true when read. One the store could not give is remembered, and
    // SaveSetting does not write it.
    bool ReadSetting(Registry& registry, const std::string& name, SettingValue& value);
    void SaveSetting(Registry& registry, const std::string& name, const std::string& text);
    void LoadControl(Registry& registry, const CollectedControl& entry);
    void SaveControl(Registry& registry, const CollectedControl& entry);
    void LoadBanners(Registry& registry);
    void LoadSearch(Registry& registry);
    void SaveBanners(Registry& registry);
    void SaveSearch(Registry& registry);
    void DeleteRunEntries(Registry& registry, bool leavingStartup);

    WindowPorts ports_;
    SettingsView& view_;
    SettingsControls c_;
    std::vector<CollectedControl> collection_;
    std::unique_ptr<ShellNotification> m_oShellIcon;
    std::unique_ptr<EnginePopup> m_oPopup;
    std::unique_ptr<Timer> tmMenu;
    bool tmMenuEnabled_ = false;
    bool m_bLoading = false;
    bool m_bStartRequest = false;
    bool m_bStopRequest = false;
    bool m_bPauseRequest = false;
    bool unloaded_ = false;
    bool engineRegistered_ = false;
    // A list whose load met a store that could not answer; it is not saved over the stored one.
    bool excludeIncomplete_ = false;
    bool bannersIncomplete_ = false;
    bool searchIncomplete_ = false;
    // The Exclude entries as the store held them when the window last read or wrote them.
    std::vector<std::string> excludeKnown_;
    std::set<std::string> unreadSettings_;
    std::string m_sSoundFile;
    std::string m_sStartup;
    std::vector<Picture> m_aTrayPics;
};

}  // namespace velmora::config
