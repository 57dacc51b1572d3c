#include "config/ConfigManager.h"

#include "config/ConfigTexts.h"

namespace velmora::config {

std::string LoaderPathIn(const std::string& exeFolder) {
    return exeFolder + "\\" + std::string(texts::kLoaderFileName);
}

ConfigManager::ConfigManager(SettingsWindowFactory& windows, ConfigProcess& process, std::string exeFolder)
    : windows_(windows), process_(process), g_sLoaderPath(LoaderPathIn(exeFolder)) {}

ConfigManager::~ConfigManager() {
    g_frmConfig.reset();
}

void ConfigManager::CreateConfig() {
    g_frmConfig = windows_.CreateSettingsWindow();
    g_lngConfigHwnd = g_frmConfig->Handle();
    g_oConfig = true;
}

void ConfigManager::ConfigInstance(int32_t nShowType) {
    // After the exit command a client that still holds an object may ask again: the window comes back.
    if (!g_oConfig || !g_frmConfig) CreateConfig();
    SettingsView& view = g_frmConfig->View();
    if (nShowType == formShow) {
        view.Show();
    } else if (nShowType == kShowAbout) {
        view.Show();
        view.SelectTab(texts::kAboutTab);
    }
}

void ConfigManager::ReleaseConfig() {
    if (g_frmConfig) g_frmConfig->Unload();
    g_frmConfig.reset();
    process_.EndNow();
}

void ConfigManager::WindowClosed() {
    if (g_frmConfig) g_frmConfig->Unload();
    g_frmConfig.reset();
    process_.EndWhenUnused();
}

WindowHandle ConfigManager::ConfigHwnd() const {
    return g_frmConfig ? g_frmConfig->Handle() : 0;
}

}  // namespace velmora::config
