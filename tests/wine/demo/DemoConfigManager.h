#pragma once
// The configuration manager as the story shows it: started hidden by the engine in the mode
// "RunOnly", animating its tray icon on every closed popup, listing the closed addresses on its "Log " tab.
#include "shared/win32/WinInclude.h"

#include <wrl/client.h>

#include "Automation.h"

#include <string>
#include <vector>

namespace velmora::demo {

class ConfigManagerView {
  public:
    // Waits for the configuration manager the engine started; false when none came.
    bool Attach(DWORD timeoutMs);
    // Whether the tray icon is in the notification area, and its tip.
    bool IconAdded();
    std::string ToolTip();
    // Whether the tray icon is playing its animation (or, asked for false, is still), waited for up to
    // timeoutMs.
    bool WaitAnimating(DWORD timeoutMs, bool animating = true);
    // Presses "&Refresh List" and reads the "Log " tab's list.
    std::vector<std::string> LogTab();
    // Opens the settings window as the tray menu's "Settings" does and reads the "Exclude " tab's list.
    std::vector<std::string> ExcludeTab();
    void Detach();

  private:
    // A property of the tray icon's object; false when it cannot be read.
    bool IconProperty(const wchar_t* name, winetest::Variant& value);

    Microsoft::WRL::ComPtr<IDispatch> config_;
    HWND window_ = nullptr;
};

}  // namespace velmora::demo
