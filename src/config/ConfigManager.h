#pragma once
// The process-wide state behind ConfigControl and Config: one Config and one settings window per process.
#include <cstdint>
#include <memory>
#include <string>

#include "config/SettingsWindow.h"

namespace velmora::config {

enum ConfigState : int32_t { formShow = 1, FormHide = 2, kShowAbout = 3 };

// Port: creates the settings window hidden and runs its creation sequence.
class SettingsWindowFactory {
  public:
    virtual ~SettingsWindowFactory() = default;
    virtual std::unique_ptr<SettingsWindow> CreateSettingsWindow() = 0;
};

// Port: the end of the configuration manager's process.
class ConfigProcess {
  public:
    virtual ~ConfigProcess() = default;
    // Ends the process at once.
    virtual void EndNow() = 0;
    // The window is gone: the process ends once no client holds one of its objects.
    virtual void EndWhenUnused() = 0;
};

class ConfigManager {
  public:
    ConfigManager(SettingsWindowFactory& windows, ConfigProcess& process, std::string exeFolder);
    ConfigManager(const ConfigManager&) = delete;
    ConfigManager& operator=(const ConfigManager&) = delete;
    ~ConfigManager();

    // Creates the Config (and its window) on first use, then shows the window as asked.
    void ConfigInstance(int32_t nShowType);
    void ReleaseConfig();
    // The window's close went through (the exit command, or Windows ending): it unloads.
    void WindowClosed();

    bool HasConfig() const { return g_oConfig; }
    SettingsWindow* Window() { return g_frmConfig.get(); }
    WindowHandle ConfigHwnd() const;
    WindowHandle g_lngConfigHwnd = 0;
    const std::string& LoaderPath() const { return g_sLoaderPath; }

  private:
    void CreateConfig();

    SettingsWindowFactory& windows_;
    ConfigProcess& process_;
    bool g_oConfig = false;
    std::unique_ptr<SettingsWindow> g_frmConfig;
    std::string g_sLoaderPath;
};

// The loader's full path: the folder of the configuration manager and the loader's file name.
std::string LoaderPathIn(const std::string& exeFolder);

}  // namespace velmora::config
