/*
 * Declares in-memory versions of each control and port the settings window uses; each keeps its
 * state in public fields that a test sets beforehand and checks afterwards. Controls share
 * FakeControl for enabling, and they cut text at its first NUL through ControlText.
 * FakeSettingsControls groups one instance of each control for the window. The port classes record
 * calls in vectors or counters and answer with configured values. FakeEngine hands out
 * FakeEnginePopup objects that refer back to it. ConfigFixture owns one of each and builds a
 * SettingsWindow over them; window is declared last, so it is destroyed before the parts it was
 * built from.
 */
#pragma once
// In-memory controls and ports of the configuration manager, and a fixture that wires one settings window.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigManager.h"
#include "config/EditorDialogs.h"
#include "config/SettingsWindow.h"
#include "fakes/EngineFakes.h"
#include "fakes/MemoryRegistryStore.h"

namespace velmora::fakes {

using namespace velmora::config;

// A control holds a text up to its first NUL, as the Windows controls do.
inline std::string ControlText(const std::string& text) {
    // find returns npos when there is no NUL, and substr(0, npos) keeps the whole text; a text of
    // "ab", NUL, "c" becomes "ab".
    return text.substr(0, text.find('\0'));
}

// Adds the enabled flag to any control interface Base; every control starts enabled.
template <typename Base>
class FakeControl : public Base {
  public:
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    bool enabled = true;
};

// Buttons and menu items carry nothing beyond the enabled flag.
class FakeButton : public FakeControl<Button> {};
class FakeMenuItem : public FakeControl<MenuItem> {};

class FakeCheckBox : public FakeControl<CheckBox> {
  public:
    // Kept as the integer the interface takes, so any number set is stored as given; it starts at
    // 0.
    int32_t Value() const override { return value; }
    void SetValue(int32_t v) override { value = v; }
    int32_t value = 0;
};

class FakeOptionButton : public FakeControl<OptionButton> {
  public:
    // Starts unselected.
    bool Value() const override { return value; }
    void SetValue(bool v) override { value = v; }
    bool value = false;
};

class FakeTextBox : public FakeControl<TextBox> {
  public:
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = ControlText(t); }
    // focused counts SetFocus calls rather than holding a flag, so a test can tell how often focus
    // was moved.
    void SetFocus() override { ++focused; }
    // Keeps only the last selection as start and length; it is -1, -1 until Select is called.
    void Select(int32_t start, int32_t length) override { selection = {start, length}; }
    std::string text;
    int focused = 0;
    std::pair<int32_t, int32_t> selection{-1, -1};
};

class FakeComboBox : public FakeControl<ComboBox> {
  public:
    // Holds only the edit text; there is no item list.
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = ControlText(t); }
    std::string text;
};

class FakeListBox : public FakeControl<ListBox> {
  public:
    int32_t Count() const override { return static_cast<int32_t>(items.size()); }
    std::string Item(int32_t i) const override { return items.at(static_cast<size_t>(i)); }
    void AddItem(const std::string& text, int32_t index) override;
    void RemoveItem(int32_t index) override;
    // Clears items, extra selections and the list index in one statement.
    void Clear() override { items.clear(), selected.clear(), listIndex = -1; }
    int32_t ListIndex() const override { return listIndex; }
    // Stores the index as given, without checking it against Count.
    void SetListIndex(int32_t index) override { listIndex = index; }
    bool Selected(int32_t index) const override;
    std::vector<std::string> items;
    std::vector<int32_t> selected;  // indexes selected besides the list index
    int32_t listIndex = -1;
};

class FakeListView : public FakeControl<ListView> {
  public:
    // The item text, two subitem columns and the check state of one row.
    struct Row {
        std::string text;
        std::string sub1;
        std::string sub2;
        bool checked = false;
    };
    int32_t Count() const override { return static_cast<int32_t>(rows.size()); }
    int32_t AddItem(const std::string& text) override;
    std::string Text(int32_t i) const override { return rows.at(static_cast<size_t>(i)).text; }
    void SetText(int32_t i, const std::string& t) override {
        rows.at(static_cast<size_t>(i)).text = ControlText(t);
    }
    std::string SubItem(int32_t i, int32_t column) const override;
    void SetSubItem(int32_t i, int32_t column, const std::string& text) override;
    bool Checked(int32_t i) const override { return rows.at(static_cast<size_t>(i)).checked; }
    void SetChecked(int32_t i, bool c) override { rows.at(static_cast<size_t>(i)).checked = c; }
    void RemoveItem(int32_t i) override;
    // Empties the rows and clears the selection, but leaves recorded column widths in place.
    void Clear() override { rows.clear(), selectedIndex = -1; }
    int32_t SelectedIndex() const override { return selectedIndex; }
    // width stays 400 unless a test changes it. SetColumnWidth only records each requested width
    // by column, so a test can check how the window divides the width.
    int32_t Width() const override { return width; }
    void SetColumnWidth(int32_t column, int32_t w) override { columnWidths[column] = w; }
    std::vector<Row> rows;
    int32_t selectedIndex = -1;
    int32_t width = 400;
    std::map<int32_t, int32_t> columnWidths;
};

// Every control of frmConfig.
struct FakeSettingsControls {
    FakeOptionButton optStartup, optLoadWithKiller, optLoadFromMenu;
    FakeCheckBox chkPlaySound, chkBeep;
    FakeButton cmdSoundFile, cmdTestSound;
    FakeTextBox txtSpeed, txtPause;
    FakeComboBox cboPauseKey;
    FakeListBox lstExclude;
    FakeButton cmdAddURL, cmdRemoveURL;
    FakeListBox lstClosedWnd;
    FakeButton cmdRefreshLog, cmdAddTo;
    FakeListView lvwBanners;
    FakeButton cmdAddSize, cmdRemoveSize;
    FakeListView lvwSearchURLs;
    FakeButton cmdAddSearch, cmdEditSearch, cmdRemoveSearch;
    FakeButton cmdOK, cmdApply, cmdCancel;
    FakeMenuItem mnuStartKiller, mnuStopKiller, mnuPauseKiller;

    // Both text boxes start with numbers, so a window that reads them before loading settings sees
    // numeric text rather than empty text.
    FakeSettingsControls() {
        txtSpeed.text = "6";
        txtPause.text = "5";
    }
    SettingsControls View();
};

class RecordingMessages : public Messages {
  public:
    struct Shown {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };
    // Returns nothing to the caller, so each message is only recorded, in the order shown.
    void Show(const std::string& text, const std::string& caption, MessageIcon icon) override {
        shown.push_back({text, caption, icon});
    }
    std::vector<std::string> Texts() const;
    std::vector<Shown> shown;
};

class FakeEngine;

// Each method reads from or records on the engine it was made from; it holds a reference, so the
// engine must outlive the popup.
class FakeEnginePopup : public EnginePopup {
  public:
    explicit FakeEnginePopup(FakeEngine& engine) : engine_(engine) {}
    ~FakeEnginePopup() override;
    int32_t CurrentStatus() override;
    void StartKiller() override;
    void StopKiller() override;
    void PauseKiller() override;
    void Reset() override;
    std::string LogFileName() override;

  private:
    FakeEngine& engine_;
};

// The engine as one configuration manager sees it: records calls, raises events on request.
class FakeEngine : public EngineLink {
  public:
    std::unique_ptr<EnginePopup> PopupInstance(WindowHandle lngHwnd, int32_t lngMemLoc, int32_t nType,
                                               EngineEvents& events) override;
    void Release(WindowHandle lngHwnd, int32_t lngMemLoc, int32_t nType) override;

    // unreachable makes PopupInstance and Release throw; callsFail makes each popup method throw.
    bool unreachable = false;
    bool callsFail = false;
    int32_t status = 2;
    std::string logFileName = "C:\\Program Files\\Velmora\\ClosedWndLog.log";
    // Every successful engine and popup call, in order, as "name handle type" for the engine
    // calls.
    std::vector<std::string> calls;
    EngineEvents* events = nullptr;  // while a Popup is held
};

class FakeNotifyIcon : public NotifyIconShell {
  public:
    // Records each action with a copy of its record, then answers accept, so a test can make
    // Notify report failure.
    bool Notify(NotifyAction action, const NotifyIconRecord& record) override {
        calls.push_back({action, record});
        return accept;
    }
    struct Call {
        NotifyAction action;
        NotifyIconRecord record;
    };
    std::vector<Call> calls;
    bool accept = true;
};

class FakeTraySubclass : public TraySubclass {
  public:
    void AttachTrayProc(WindowHandle hwnd) override { attached.push_back(hwnd); }
    void DetachTrayProc(WindowHandle hwnd) override { detached.push_back(hwnd); }
    // Handles in call order, one entry per attach or detach.
    std::vector<WindowHandle> attached, detached;
};

class FakeSounds : public Sounds {
  public:
    void PlayAsync(const std::string& path) override { played.push_back(path); }
    void Beep() override { ++beeps; }
    std::vector<std::string> played;
    // Counts Beep calls; played keeps each path in order.
    int beeps = 0;
};

class FakeWebPages : public WebPages {
  public:
    void Open(const std::string& address) override { opened.push_back(address); }
    std::vector<std::string> opened;
};

class FakeFileDialog : public FileDialog {
  public:
    std::optional<std::string> ChooseOpenFile(const std::string& fileName, const std::string& title,
                                              const std::string& filter) override {
        // Records every request, then returns the same answer to each call.
        requests.push_back({fileName, title, filter});
        return answer;
    }
    struct Request {
        std::string fileName, title, filter;
    };
    std::vector<Request> requests;
    std::optional<std::string> answer;  // nothing: cancelled
};

// Files given as lines, or as bytes that are cut into lines as the Windows reader cuts them, handed over
// in pieces of pieceSize bytes (0: all at once).
class FakeTextFiles : public TextFileReader {
  public:
    bool ReadLines(const std::string& path, const std::function<void(const std::string&)>& line) override;
    std::map<std::string, std::vector<std::string>> files;
    // Raw text per path, cut into lines by ReadLines; a path found here is served before files.
    std::map<std::string, std::string> bytes;
    size_t pieceSize = 0;
    // Makes ReadLines return false before it looks at either map.
    bool failOpen = false;
};

// Runs the test's script for each dialog, as the user would fill it in, then unloads what is left open.
class FakeDialogHost : public DialogHost, public DialogView {
  public:
    // ShowModal makes these controls fresh on each call, and they die when it returns, so a script
    // must check them inside its callback.
    struct UrlControls {
        FakeTextBox txtURL;
    };
    struct BannerControls {
        FakeTextBox txtHeight, txtWidth;
    };
    struct SearchControls {
        FakeTextBox txtName, txtURL;
    };
    void ShowModal(AddUrlDialog& dialog) override;
    void ShowModal(AddBannerSizeDialog& dialog) override;
    void ShowModal(AddSearchDialog& dialog) override;
    // The dialog reaches this through the host passed to Load. Because ShowModal resets unloaded,
    // the flag tells whether the last shown dialog unloaded itself.
    void Unload() override { unloaded = true; }

    std::function<void(AddUrlDialog&, UrlControls&)> onUrl;
    std::function<void(AddBannerSizeDialog&, BannerControls&)> onBanner;
    std::function<void(AddSearchDialog&, SearchControls&)> onSearch;
    bool unloaded = false;
    // Counts ShowModal calls across all three dialog kinds.
    int shown = 0;
    std::vector<std::string> initialTexts;  // each dialog's text boxes right after it loaded
};

class FakeSettingsView : public SettingsView {
  public:
    WindowHandle Handle() const override { return handle; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    bool Visible() const override { return visible; }
    void SelectTab(int index) override { tab = index; }
    void ShowTrayMenu() override { ++menusShown; }
    void PostClose() override { ++closesPosted; }
    // The handle the window gets for itself; the fields below record what the window asked of its
    // view.
    WindowHandle handle = 0x1234;
    bool visible = false;
    int tab = 0;
    int menusShown = 0;
    int closesPosted = 0;
};

// One settings window on fakes, with a fresh store unless the test fills it first.
struct ConfigFixture {
    // The members below are declared before window, so they are built before it and destroyed
    // after it.
    MemoryRegistryStore store;
    RecordingMessages messages;
    FakeEngine engine;
    ManualTimerFactory timers;
    FakeNotifyIcon notifyIcon;
    FakeTraySubclass subclass;
    FakeSounds sounds;
    FakeWebPages webPages;
    FakeFileDialog fileDialog;
    FakeTextFiles files;
    FakeDialogHost dialogs;
    FakeSettingsView view;
    FakeSettingsControls controls;
    // Empty until Create.
    std::unique_ptr<SettingsWindow> window;

    // Bundles the members with the install folder, the loader path and a fixed number, in the
    // order WindowPorts takes them.
    WindowPorts Ports();
    // Creates the window and runs its creation sequence.
    SettingsWindow& Create();
    std::optional<std::string> Stored(const std::string& name);
};

}  // namespace velmora::fakes
