#pragma once
// Helpers of the toolbar suite: the band's controls inside a demonstration browser window, keys routed
// through the browser's loop, drop-down menus driven from inside their own modal loop, message boxes of
// this process, the stand-in configuration manager's log and the sample pages of a test.
#include "shared/win32/WinInclude.h"

#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BrowserHost.h"

namespace velmora::toolbartest {

// Command identifiers of the band's toolbar buttons.
inline constexpr int kIdConfig = 101;
inline constexpr int kIdPause = 102;
inline constexpr int kIdSearch = 104;
inline constexpr int kIdBlocked = 105;

struct BandControls {
    HWND band = nullptr;
    HWND toolbar = nullptr;
    HWND combo = nullptr;
    HWND edit = nullptr;
};
// Lets the browser's loop run until the band has made its controls (it does once the browser is idle).
BandControls ControlsOf(browser::BrowserWindow& window);

bool PauseEnabled(const BandControls& controls);
// The tooltip the band gives for a button, as the tooltip control asks for it.
std::wstring Tooltip(const BandControls& controls, int buttonId);
// Clicks the face of a button (the toolbar's WM_COMMAND to the band window).
void ClickButton(const BandControls& controls, int buttonId);
// A button's text and whether it is shown.
std::wstring ButtonText(const BandControls& controls, int buttonId);
bool ButtonShown(const BandControls& controls, int buttonId);

struct MenuSeen {
    std::vector<std::wstring> texts;
    std::vector<bool> marked;  // an entry with a picture for its check states
    std::vector<std::vector<std::wstring>> submenus;  // each entry's submenu texts, empty for none
    bool opened = false;
};
// Opens a button's drop-down menu as a click on its arrow does, reads it once it is shown, then sends
// keys (virtual-key codes) to choose an entry (none: the menu is cancelled).
MenuSeen OpenMenu(const BandControls& controls, int buttonId, const std::vector<UINT>& keys);

// Gives the search box's edit field the focus, types text into it (replacing what is there) and lets
// the browser's loop run.
void FocusSearchBox(browser::BrowserWindow& window, const BandControls& controls);
void SetSearchText(const BandControls& controls, const std::wstring& text);
// Posts a key (down, the character for Enter, up) to the edit field and lets the browser's loop run.
void PressKey(const BandControls& controls, UINT key);

// Writes the sample pages of a test into a fresh folder and returns it.
std::wstring WritePages(const std::wstring& name,
                        const std::vector<std::pair<std::wstring, std::string>>& pages);

// Counts the message boxes of this process titled title that appear while action runs, closing each
// with OK.
int CountMessageBoxes(const std::wstring& title, const std::function<void()>& action);

// The lines of the stand-in configuration manager's log.
std::vector<std::string> StandinLog();
void ClearStandinLog();

// Lets the thread's messages run (through the browser's loop) until done() or the time is up.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs = 5000);

// Hides a ProgID's registration while it lives (the program appears not installed), then restores it.
class HiddenProgId {
  public:
    explicit HiddenProgId(const wchar_t* progId);
    ~HiddenProgId();
    HiddenProgId(const HiddenProgId&) = delete;
    HiddenProgId& operator=(const HiddenProgId&) = delete;

  private:
    std::wstring progId_;
    std::wstring clsid_;
};

}  // namespace velmora::toolbartest
