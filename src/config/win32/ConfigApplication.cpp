/*
 * Wires the settings core to Windows. Ports owns the adapters each settings window is given,
 * Windows builds a settings window around a dialog, and Process turns the core's end requests into
 * the ProcessEnd callbacks. The constructor makes these in that order, then the ConfigManager that
 * takes references to Windows and Process. Callbacks handed to Ports reach the manager and check
 * it for null, since they may run before it exists. The one Config object is made on the first
 * ConfigInstance.
 */
#include "config/win32/ConfigApplication.h"

#include "config/ConfigTexts.h"
#include "config/win32/ComEngineLink.h"
#include "config/win32/ConfigObject.h"
#include "config/win32/ConfigResources.h"
#include "config/win32/EditorDialogHost.h"
#include "config/win32/SettingsDialog.h"
#include "config/win32/ShellAdapters.h"
#include "config/win32/TrayIcon.h"
#include "engine/win32/server/Win32TimerFactory.h"
#include "shared/AutomationError.h"
#include "shared/win32/Module.h"
#include "shared/win32/Win32RegistryStore.h"
#include "shared/win32/com/ComText.h"

namespace velmora::config::win32 {
namespace {

// Pictures without a tray resource, Picture::None among them, give a null icon. Icons load at
// small-icon size and shared, so the system owns them.
HICON PictureIcon(HINSTANCE instance, Picture picture) {
    int resource = 0;
    switch (picture) {
        case Picture::TrayNormal:
            resource = IDI_TRAY;
            break;
        case Picture::TrayFrame0:
            resource = IDI_TRAY_FRAME0;
            break;
        case Picture::TrayFrame1:
            resource = IDI_TRAY_FRAME1;
            break;
        case Picture::TrayFrame2:
            resource = IDI_TRAY_FRAME2;
            break;
        default:
            return nullptr;
    }
    return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(resource), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                         LR_SHARED));
}

// The dialog lives exactly as long as its model: the holder comes first and goes last.
struct DialogHolder {
    std::unique_ptr<SettingsDialog> dialog;
};

// DialogHolder is listed first among the bases, so it is built before SettingsWindow, whose
// constructor is given *dialog and dialog->Controls().
class HostedSettingsWindow : private DialogHolder, public SettingsWindow {
  public:
    HostedSettingsWindow(std::unique_ptr<SettingsDialog> view, WindowPorts ports)
        : DialogHolder{std::move(view)}, SettingsWindow(std::move(ports), *dialog, dialog->Controls()) {}
    // Unload runs while the dialog still exists, because the SettingsWindow base is destroyed
    // before DialogHolder.
    ~HostedSettingsWindow() override { Unload(); }
    SettingsDialog& Dialog() { return *dialog; }
};

}  // namespace

std::string ExeFolder() {
    const std::string path = com::ToUtf8(velmora::win32::ModulePath(GetModuleHandleW(nullptr)));
    // For X\Y\app.exe this gives X\Y; a path with no backslash is returned whole.
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

struct ConfigApplication::Ports {
    // Each reference binds to the override when one is given, else to the owned ComEngineLink or
    // Win32NotifyIcon.
    Ports(HINSTANCE instance, EngineLink* engineOverride, NotifyIconShell* iconOverride,
          std::function<WindowHandle()> configHwnd, std::function<void(TrayAction)> act,
          std::function<HWND()> owner)
        : shellIcon([instance](Picture picture) { return PictureIcon(instance, picture); }),
          subclass(TrayTarget{std::move(configHwnd), std::move(act)}),
          dialogs(instance, std::move(owner)),
          engine(engineOverride != nullptr ? *engineOverride : comEngine),
          notifyIcon(iconOverride != nullptr ? *iconOverride : shellIcon) {}

    WindowPorts View() {
        // Built anew for each window; the folder is read once and serves both as the folder and as
        // the base of the loader path.
        const std::string folder = ExeFolder();
        return {store,
                messages,
                engine,
                timers,
                notifyIcon,
                subclass,
                sounds,
                webPages,
                fileDialog,
                files,
                dialogs,
                folder,
                LoaderPathIn(folder),
                NotifyIconRecordSize()};
    }

    velmora::win32::Win32RegistryStore store;
    Win32Messages messages;
    ComEngineLink comEngine;
    engine::server::Win32TimerFactory timers;
    Win32NotifyIcon shellIcon;
    Win32TraySubclass subclass;
    Win32Sounds sounds;
    Win32WebPages webPages;
    Win32FileDialog fileDialog;
    Win32TextFileReader files;
    Win32DialogHost dialogs;
    EngineLink& engine;
    NotifyIconShell& notifyIcon;
};

class ConfigApplication::Windows : public SettingsWindowFactory {
  public:
    Windows(ConfigApplication& app) : app_(app) {}
    std::unique_ptr<SettingsWindow> CreateSettingsWindow() override {
        auto dialog = SettingsDialog::Create(app_.instance_);
        if (!dialog) throw AutomationError(kInvalidProcedureCall, std::string(texts::kSourceConfig));
        SettingsDialog* view = dialog.get();
        auto window = std::make_unique<HostedSettingsWindow>(std::move(dialog), app_.ports_->View());
        // The raw view pointer is needed because the dialog has moved into the window. Attach,
        // which reports closing to the manager, comes before Create.
        view->Attach(window.get(), [this] { app_.manager_->WindowClosed(); });
        window->Create();
        return window;
    }

  private:
    ConfigApplication& app_;
};

class ConfigApplication::Process : public ConfigProcess {
  public:
    Process(ConfigApplication& app, ProcessEnd end) : app_(app), end_(std::move(end)) {}
    void EndNow() override {
        if (end_.now) end_.now();
    }
    void EndWhenUnused() override {
        // The process's own hold on Config goes with the window; a client may still hold it.
        app_.config_.Reset();
        if (end_.whenUnused) end_.whenUnused();
    }

  private:
    ConfigApplication& app_;
    ProcessEnd end_;
};

ConfigApplication::ConfigApplication(HINSTANCE instance, Microsoft::WRL::ComPtr<ITypeLib> library,
                                     ProcessEnd end, EngineLink* engine, NotifyIconShell* notifyIcon)
    : instance_(instance), library_(std::move(library)) {
    // Registers the common control classes before any dialog that uses them is created.
    INITCOMMONCONTROLSEX controls{
        sizeof(controls), ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    ports_ = std::make_unique<Ports>(
        instance, engine, notifyIcon, [this] { return manager_ ? manager_->g_lngConfigHwnd : 0; },
        [this](TrayAction action) {
            if (manager_ && manager_->Window()) manager_->Window()->TrayMessage(action);
        },
        [this] { return GetActiveWindow() != nullptr ? GetActiveWindow() : SettingsHwnd(); });
    windows_ = std::make_unique<Windows>(*this);
    process_ = std::make_unique<Process>(*this, std::move(end));
    manager_ = std::make_unique<ConfigManager>(*windows_, *process_, ExeFolder());
}

ConfigApplication::~ConfigApplication() {
    // config_ goes before the manager; the rest then go in reverse order of declaration, ports_
    // last of the owned parts.
    config_.Reset();
    manager_.reset();
}

ConfigManager& ConfigApplication::Manager() {
    return *manager_;
}

Microsoft::WRL::ComPtr<IDispatch> ConfigApplication::ConfigInstance(int32_t nShowType) {
    // Once SetEnding's test reports the end, every call fails with kInvalidProcedureCall.
    if (ending_ && ending_()) throw AutomationError(kInvalidProcedureCall, std::string(texts::kSourceConfig));
    manager_->ConfigInstance(nShowType);
    // The same object goes to every later caller until EndWhenUnused drops it.
    if (!config_) config_ = ConfigObject::Create(*this);
    return config_;
}

void ConfigApplication::ReleaseConfig() {
    manager_->ReleaseConfig();
}

HWND ConfigApplication::SettingsHwnd() const {
    SettingsWindow* window = manager_ ? manager_->Window() : nullptr;
    // The cast relies on the manager's windows coming from CreateSettingsWindow, which makes only
    // HostedSettingsWindow.
    return window != nullptr ? static_cast<HostedSettingsWindow*>(window)->Dialog().Hwnd() : nullptr;
}

HMENU ConfigApplication::TrayMenu() const {
    SettingsWindow* window = manager_ ? manager_->Window() : nullptr;
    return window != nullptr ? static_cast<HostedSettingsWindow*>(window)->Dialog().TrayMenu() : nullptr;
}

bool ConfigApplication::WindowLoaded() {
    return manager_ && manager_->Window() != nullptr;
}

Microsoft::WRL::ComPtr<ITypeInfo> ConfigApplication::TypeInfo(REFGUID guid) const {
    Microsoft::WRL::ComPtr<ITypeInfo> info;
    // Null when no library was given or the GUID is not in it.
    if (library_) library_->GetTypeInfoOfGuid(guid, &info);
    return info;
}

}  // namespace velmora::config::win32
