#pragma once
// Everything the configuration manager's core reaches outside itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/HiddenWindow.h"
#include "platform/RegistryStore.h"
#include "platform/TextLog.h"
#include "platform/Timer.h"
#include "platform/WindowSystem.h"

namespace velmora::config {

// Pictures the windows hold: the normal tray icon, the three animation frames and the logo.
enum class Picture : int32_t {
    None = 0,
    TrayNormal = 1,
    TrayFrame0 = 2,
    TrayFrame1 = 3,
    TrayFrame2 = 4,
    Logo = 5
};

enum class MessageIcon { None, Information };

// Port: a modal message box with an OK button only.
class Messages {
  public:
    virtual ~Messages() = default;
    virtual void Show(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

// The engine's Popup as one client holds it; every call may throw AutomationError.
class EnginePopup {
  public:
    virtual ~EnginePopup() = default;  // drops the reference: no more events
    virtual int32_t CurrentStatus() = 0;
    virtual void StartKiller() = 0;
    virtual void StopKiller() = 0;
    virtual void PauseKiller() = 0;
    virtual void Reset() = 0;
    virtual std::string LogFileName() = 0;
};

// The engine's events, as the configuration manager handles them.
class EngineEvents {
  public:
    virtual ~EngineEvents() = default;
    virtual void Killed(int32_t hwnd, const std::string& strCaption) = 0;
    virtual void Started() = 0;
    virtual void Stopped() = 0;
    virtual void Paused() = 0;
};

// Port: the engine's PopupController, created on first use and kept for the life of the process.
class EngineLink {
  public:
    virtual ~EngineLink() = default;
    // Both throw AutomationError when the engine cannot be reached. Events of the returned Popup go to
    // events until it is destroyed.
    virtual std::unique_ptr<EnginePopup> PopupInstance(WindowHandle lngHwnd, int32_t lngMemLoc, int32_t nType,
                                                       EngineEvents& events) = 0;
    virtual void Release(WindowHandle lngHwnd, int32_t lngMemLoc, int32_t nType) = 0;
};

// Port: the shell's notification-area icon. The record is sent whole with every call.
enum class NotifyAction : uint32_t { Add = 0, Modify = 1, Delete = 2 };

struct NotifyIconRecord {
    uint32_t size = 0;
    WindowHandle window = 0;
    uint32_t id = 0;
    uint32_t flags = 0;
    uint32_t callbackMessage = 0;
    Picture icon = Picture::None;
    std::string tip;  // 64 bytes, NUL-terminated and padded with NULs
};

class NotifyIconShell {
  public:
    virtual ~NotifyIconShell() = default;
    virtual bool Notify(NotifyAction action, const NotifyIconRecord& record) = 0;
};

// Port: the tray window procedure put in front of the settings window's own.
class TraySubclass {
  public:
    virtual ~TraySubclass() = default;
    virtual void AttachTrayProc(WindowHandle hwnd) = 0;
    virtual void DetachTrayProc(WindowHandle hwnd) = 0;
};

// Port: sounds.
class Sounds {
  public:
    virtual ~Sounds() = default;
    // Starts the file playing and returns at once.
    virtual void PlayAsync(const std::string& path) = 0;
    virtual void Beep() = 0;
};

// Port: the shell's "open" verb.
class WebPages {
  public:
    virtual ~WebPages() = default;
    virtual void Open(const std::string& address) = 0;
};

// Port: the open-file dialog; nothing when the user cancels.
class FileDialog {
  public:
    virtual ~FileDialog() = default;
    virtual std::optional<std::string> ChooseOpenFile(const std::string& fileName, const std::string& title,
                                                      const std::string& filter) = 0;
};

// Port: reading a single-byte text file line by line.
class TextFileReader {
  public:
    virtual ~TextFileReader() = default;
    // Creates the file empty when it does not exist; false when it cannot be opened. Lines come without
    // their line ends.
    virtual bool ReadLines(const std::string& path, const std::function<void(const std::string&)>& line) = 0;
};

// Port: the settings window itself.
class SettingsView {
  public:
    virtual ~SettingsView() = default;
    virtual WindowHandle Handle() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    virtual void SelectTab(int index) = 0;
    // Makes the window the foreground window and shows the tray menu at the mouse position, with the
    // pause item as its default; returns when the menu closes.
    virtual void ShowTrayMenu() = 0;
    // Posts WM_CLOSE to the window.
    virtual void PostClose() = 0;
};

class AddUrlDialog;
class AddBannerSizeDialog;
class AddSearchDialog;

// Port: the editors as modal dialogs; each returns when its dialog is unloaded.
class DialogHost {
  public:
    virtual ~DialogHost() = default;
    virtual void ShowModal(AddUrlDialog& dialog) = 0;
    virtual void ShowModal(AddBannerSizeDialog& dialog) = 0;
    virtual void ShowModal(AddSearchDialog& dialog) = 0;
};

// The ports of one settings window.
struct WindowPorts {
    RegistryStore& store;
    Messages& messages;
    EngineLink& engine;
    TimerFactory& timers;
    NotifyIconShell& notifyIcon;
    TraySubclass& traySubclass;
    Sounds& sounds;
    WebPages& webPages;
    FileDialog& fileDialog;
    TextFileReader& files;
    DialogHost& dialogs;
    std::string exeFolder;   // the folder of the configuration manager, without a trailing backslash
    std::string loaderPath;  // the log-on loader beside it
    uint32_t notifyRecordSize = 88;
};

}  // namespace velmora::config
