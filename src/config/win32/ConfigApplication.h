#pragma once
// Everything one configuration manager process holds: the Windows adapters of the core's ports, the
// process-wide state (ConfigManager) and its one Config object. The server and the in-process tests each
// make one.
#include "shared/win32/WinInclude.h"

#include <oaidl.h>
#include <wrl/client.h>

#include <functional>
#include <memory>

#include "config/ConfigManager.h"

namespace velmora::config::win32 {

struct ProcessEnd {
    std::function<void()> now;         // ReleaseConfig: end at once
    std::function<void()> whenUnused;  // the window has gone: end once no client holds an object
};

class ConfigApplication {
  public:
    // engine and notifyIcon replace the real engine link and shell icon (tests, benchmarks); library
    // describes the automation objects.
    ConfigApplication(HINSTANCE instance, Microsoft::WRL::ComPtr<ITypeLib> library, ProcessEnd end,
                      EngineLink* engine = nullptr, NotifyIconShell* notifyIcon = nullptr);
    ConfigApplication(const ConfigApplication&) = delete;
    ConfigApplication& operator=(const ConfigApplication&) = delete;
    ~ConfigApplication();

    ConfigManager& Manager();
    // Once the process is ending, ConfigInstance fails instead of bringing a window back.
    void SetEnding(std::function<bool()> ending) { ending_ = std::move(ending); }
    // g_oConfig: made with the first ConfigInstance, kept until the window goes by the exit command.
    Microsoft::WRL::ComPtr<IDispatch> ConfigInstance(int32_t nShowType);
    void ReleaseConfig();
    // The settings window's dialog, for the message loop; null when it is not loaded.
    HWND SettingsHwnd() const;
    // The tray pop-up menu of the loaded window, or null.
    HMENU TrayMenu() const;
    bool WindowLoaded();
    HINSTANCE Instance() const { return instance_; }
    Microsoft::WRL::ComPtr<ITypeInfo> TypeInfo(REFGUID guid) const;

  private:
    struct Ports;
    class Windows;
    class Process;

    HINSTANCE instance_;
    Microsoft::WRL::ComPtr<ITypeLib> library_;
    std::unique_ptr<Ports> ports_;
    std::unique_ptr<Windows> windows_;
    std::unique_ptr<Process> process_;
    std::unique_ptr<ConfigManager> manager_;
    Microsoft::WRL::ComPtr<IDispatch> config_;
    std::function<bool()> ending_;
};

// The configuration manager's folder, without a trailing backslash.
std::string ExeFolder();

}  // namespace velmora::config::win32
