/*
 * Hosts the toolbar in a Win32 popup window holding a toolbar control and a search combo box. It
 * also answers the core Toolbar's calls to show the blocked count, enable the pause button, run
 * the pause timer and read or change the search history. Load creates the window and the core and
 * starts the core's start-up. Shown then arms a timer whose tick makes the controls and finishes
 * that start-up. Unload shuts the core down and frees the window, font, images and menu mark it
 * acquired. Button drop-downs build their menus afresh each time, run them modally and hand the
 * chosen entry back to the core.
 */
#include "toolbar/win32/BandWindow.h"

#include <mutex>

#include "shared/win32/HandleConversion.h"
#include "shared/win32/com/ComText.h"
#include "toolbar/ModuleState.h"
#include "toolbar/ToolbarTexts.h"
#include "toolbar/win32/MenuMarks.h"
#include "toolbar/win32/ShellTexts.h"
#include "toolbar/win32/ToolbarIcons.h"

namespace velmora::toolbar::shell {
namespace {

// Timer id shared by StartPauseTimer and StopPauseTimer; each tick goes to the core's
// PauseTimerTick.
constexpr UINT_PTR kPauseTimer = 1;
// A timer's message comes only when the thread has nothing else waiting, paint included: the controls are
// made and the start-up finishes once the browser has shown its window and its page.
constexpr UINT_PTR kStartUpTimer = 2;
// Child ids of the two controls; WM_COMMAND is told apart by the control's handle, not by these
// ids.
constexpr int kToolbarControlId = 1;
constexpr int kSearchBoxId = 2;
// Width of the separator that reserves room for the search box: 3000 twips is 200 pixels at 96
// DPI.
constexpr int kPlaceholderTwips = 3000;
// Index of that separator among the buttons; it must match buttons[3] in CreateToolbarControl,
// because Layout looks the item up by this index.
constexpr int kPlaceholderIndex = 3;
// Height given to the drop-down combo box, its list included, in 96-DPI pixels.
constexpr int kSearchListHeight = 200;

// Finds this module (not the browser's executable) from the address of this function; the
// reference count is left unchanged, so nothing has to be freed. The result is null if the lookup
// fails.
HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// Twips are 1440 per inch, so 3000 twips at 144 DPI give MulDiv(3000, 144, 1440) = 300 pixels.
int TwipsToPixels(int twips) {
    return MulDiv(twips, ScreenDpi(), 1440);
}

// The band's height before its controls are made, and the search box's list, at 96 DPI.
constexpr int kBandHeight96 = 28;
// Width of the window and of the toolbar control when first made, scaled for DPI.
constexpr int kBandWidth96 = 400;
// Added to the edit item's height when Layout centres the search box in its slot.
constexpr int kEditMargin96 = 6;

// The system's message font, which a DPI-aware process gets at the screen's DPI; the stock GUI font keeps
// its 96-DPI size. The caller deletes it.
HFONT CreateSearchFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        if (HFONT font = CreateFontIndirectW(&metrics.lfMessageFont)) return font;
    }
    // Fallback when the metrics or that font cannot be had: the stock font is scaled by hand, so a
    // height of -12 becomes MulDiv(-12, 120, 96) = -15 at 120 DPI.
    LOGFONTW stock{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);
    stock.lfHeight = MulDiv(stock.lfHeight, ScreenDpi(), 96);
    return CreateFontIndirectW(&stock);
}

std::wstring Wide(const std::string& text) {
    return com::ToWide(text);
}

}  // namespace

// The marks of the menu opening over a toolbar control of a band window of this module.
int BandWindow::QueryMarks(HWND toolbar, int itemCount, int* positions, int capacity) {
    // Installed through SetMarkedPositionsQuery for menus over toolbar controls. The parent's
    // class is checked first, so another window's toolbar gets 0 marks and its user data is never
    // read as a BandWindow.
    HWND window = GetParent(toolbar);
    wchar_t className[64] = {};
    if (window == nullptr || !GetClassNameW(window, className, 64) ||
        lstrcmpW(className, kBandWindowClass) != 0) {
        return 0;
    }
    auto* self = reinterpret_cast<BandWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->Core() == nullptr) return 0;
    // Writes at most capacity positions and returns how many it wrote, which can be fewer than the
    // core marked.
    int count = 0;
    for (int32_t position : self->Core()->MarkedPositions(itemCount)) {
        if (count < capacity) positions[count++] = position;
    }
    return count;
}

// Runs the same shut-down as an explicit unload; it does nothing when the window is not loaded.
BandWindow::~BandWindow() {
    Unload();
}

bool BandWindow::Load() {
    // Loading is idempotent: a loaded band returns true at once.
    if (window_ != nullptr) return true;
    // Class registration, common-control setup and the marks query hook run once for the module's
    // life, however many bands or loads follow.
    static std::once_flag registered;
    std::call_once(registered, [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = ThisModule();
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kBandWindowClass;
        RegisterClassExW(&windowClass);
        SetMarkedPositionsQuery(&BandWindow::QueryMarks);
    });
    core_.reset();  // the core of an earlier load
    // A parentless popup sized for the screen's DPI; this is passed as the creation parameter so
    // WindowProc can store it at WM_NCCREATE.
    window_ =
        CreateWindowExW(0, kBandWindowClass, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, ScaleForDpi(kBandWidth96),
                        ScaleForDpi(kBandHeight96), nullptr, nullptr, ThisModule(), this);
    if (window_ == nullptr) return false;
    // The controls do not exist yet, so these values are what they show when made;
    // CreateToolbarControl reads pauseEnabled_, and UpdateBlockedButton reads blockedCount_.
    pauseEnabled_ = true;
    blockedCount_ = 0;
    pauseTip_ = std::string(texts::kTipPause);
    searchTip_ = std::string(texts::kTipSearch);
    selection_ = -1;
    // The core gets this window among its ports and only begins its start-up here; the controls
    // come later in FinishStartUp.
    core_ = std::make_unique<Toolbar>(
        ToolbarPorts{store_, *this, engine_, configManager_, box_, pump_, ThreadModuleState(), process_},
        win32::FromHwnd(window_), NextToolbarIdentity());
    core_->BeginStartUp();
    return true;
}

void BandWindow::Shown() {
    // While start-up is pending, it is deferred to the start-up timer. A repeated call only resets
    // the same timer id.
    if (window_ == nullptr || unloading_ || !core_) return;
    if (core_->StartUpPending()) {
        SetTimer(window_, kStartUpTimer, USER_TIMER_MINIMUM, nullptr);
    } else {
        core_->ShownAgain();
    }
}

void BandWindow::FinishStartUp() {
    // These guards make a late or repeated start-up tick harmless.
    if (window_ == nullptr || unloading_ || !core_ || !core_->StartUpPending()) return;
    // A Win32 timer repeats until killed.
    KillTimer(window_, kStartUpTimer);
    // Controls are made once per load; Unload resets controlsMade_, so a reload makes them again.
    if (!controlsMade_) {
        CreateControls();
        if (controlsCreated_) controlsCreated_();
    }
    core_->FinishStartUp();
}

void BandWindow::Unload() {
    // unloading_ makes a re-entrant Unload, Shown or FinishStartUp return at once while the core
    // shuts down and the window is destroyed.
    if (window_ == nullptr || unloading_) return;
    unloading_ = true;
    // The start-up timer goes first so it cannot finish start-up mid-shut-down; the core then
    // shuts down while the window and controls still exist.
    KillTimer(window_, kStartUpTimer);
    if (core_) core_->ShutDown();
    KillTimer(window_, kPauseTimer);
    DestroyWindow(window_);
    // The child controls are destroyed with their parent, so their handles are cleared too.
    window_ = toolbar_ = combo_ = nullptr;
    if (font_ != nullptr) DeleteObject(font_);
    font_ = nullptr;
    // Images, font and menu mark are released only if this load acquired them, keeping each
    // Keep/Drop pair balanced.
    if (imagesKept_) DropButtonImages();
    imagesKept_ = false;
    if (controlsMade_) DropMenuMark();
    controlsMade_ = false;
    // The core stays until the next load or the window object's end: an event that set off this
    // unload may still be running in it.
    unloading_ = false;
}

void BandWindow::CreateControls() {
    // Set before anything is made, so Unload drops the menu mark even if control creation fails
    // part-way.
    controlsMade_ = true;
    KeepMenuMark();
    CreateToolbarControl();
    CreateSearchBox();
    Layout();
}

void BandWindow::CreateToolbarControl() {
    const HINSTANCE module = ThisModule();
    toolbar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_LIST |
                                   TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                               0, 0, ScaleForDpi(kBandWidth96), ScaleForDpi(kBandHeight96), window_,
                               reinterpret_cast<HMENU>(kToolbarControlId), module, nullptr);
    if (toolbar_ == nullptr) return;
    // The toolbar must be told the TBBUTTON size before buttons are added.
    SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Mixed buttons: only the count of blocked windows shows a text, beside its image.
    SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    const ButtonImages images = KeepButtonImages();
    imagesKept_ = true;
    SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.normal));
    SendMessageW(toolbar_, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(images.disabled));
    // Order matters: index 3 is the search box's placeholder. For a separator, the first field is
    // its width in pixels.
    TBBUTTON buttons[6] = {};
    buttons[0] = {kImageConfig, kIdConfig, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, 0};
    buttons[1] = {0, 0, 0, BTNS_SEP, {}, 0, 0};
    // The engine may have been asked before the controls were made.
    buttons[2] = {kImagePause, kIdPause, static_cast<BYTE>(pauseEnabled_ ? TBSTATE_ENABLED : 0), BTNS_BUTTON,
                  {}, 0, 0};
    buttons[3] = {TwipsToPixels(kPlaceholderTwips), kIdPlaceholder, 0, BTNS_SEP, {}, 0, 0};
    buttons[4] = {kImageSearch, kIdSearch, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, 0};
    // Starts hidden; UpdateBlockedButton shows it when a count above 0 arrived before the controls
    // were made.
    buttons[5] = {kImageBlocked,
                  kIdBlocked,
                  TBSTATE_ENABLED | TBSTATE_HIDDEN,
                  BTNS_WHOLEDROPDOWN | BTNS_SHOWTEXT | BTNS_AUTOSIZE,
                  {},
                  0,
                  0};
    SendMessageW(toolbar_, TB_ADDBUTTONSW, 6, reinterpret_cast<LPARAM>(buttons));
    UpdateBlockedButton();
    SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
}

void BandWindow::CreateSearchBox() {
    const HINSTANCE module = ThisModule();
    combo_ = CreateWindowExW(0, WC_COMBOBOXW, L"",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                             0, 0, 100, ScaleForDpi(kSearchListHeight), window_,
                             reinterpret_cast<HMENU>(kSearchBoxId), module, nullptr);
    // Created even if the combo failed; Unload deletes it either way.
    font_ = CreateSearchFont();
    if (combo_ != nullptr) SendMessageW(combo_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

// Total size of the visible buttons; 0 before the toolbar control exists.
int BandWindow::IdealWidth() const {
    SIZE size{};
    if (toolbar_ != nullptr) SendMessageW(toolbar_, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    return size.cx;
}

void BandWindow::Layout() {
    if (toolbar_ == nullptr) return;
    RECT client{};
    GetClientRect(window_, &client);
    SIZE size{};
    SendMessageW(toolbar_, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    // The toolbar is at least as tall as the client area and at least as wide as its buttons.
    const int height = std::max<int>(size.cy, client.bottom);
    MoveWindow(toolbar_, 0, 0, std::max<int>(client.right, size.cx), height, TRUE);
    RECT place{};
    if (combo_ != nullptr &&
        SendMessageW(toolbar_, TB_GETITEMRECT, kPlaceholderIndex, reinterpret_cast<LPARAM>(&place))) {
        RECT box{};
        GetWindowRect(combo_, &box);
        SendMessageW(combo_, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&box));
        const int editHeight =
            static_cast<int>(SendMessageW(combo_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) +
            ScaleForDpi(kEditMargin96);
        // Centres the edit part in the placeholder: with top 2, bottom 26 and edit height 20, top
        // = (24 - 20) / 2 + 2 = 4. It is clamped at 0 when the edit is taller than the slot.
        const int top = std::max<int>(0, (place.bottom - place.top - editHeight) / 2 + place.top);
        SetWindowPos(combo_, HWND_TOP, place.left, top, place.right - place.left,
                     ScaleForDpi(kSearchListHeight), SWP_NOACTIVATE);
    }
}

HWND BandWindow::SearchEdit() const {
    // Null before the controls exist; otherwise it asks the combo for its edit, falling back to
    // searching for a child of class "Edit".
    if (combo_ == nullptr) return nullptr;
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(combo_, &info)) return info.hwndItem;
    return FindWindowExW(combo_, nullptr, L"Edit", nullptr);
}

LRESULT CALLBACK BandWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object pointer is stored at WM_NCCREATE and cleared at WM_NCDESTROY. Messages sent
    // during CreateWindowExW, before window_ is set, or after Unload clears it go to
    // DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<BandWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (self == nullptr || self->window_ != window) return DefWindowProcW(window, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

LRESULT BandWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            Layout();
            return 0;
        case WM_NOTIFY:
            return OnNotify(*reinterpret_cast<NMHDR*>(lParam));
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_TIMER:
            if (wParam == kPauseTimer && core_) core_->PauseTimerTick();
            // Not inside the toolbar's own handling of a browser event: the timer comes again.
            if (wParam == kStartUpTimer && !(core_ && core_->HandlingBrowserEvent())) FinishStartUp();
            return 0;
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

// An unknown id gives the empty key, which ButtonClick receives as it is.
const char* BandWindow::KeyOf(int command) const {
    switch (command) {
        case kIdConfig:
            return texts::kKeyConfig.data();
        case kIdPause:
            return texts::kKeyPause.data();
        case kIdSearch:
            return texts::kKeySearch.data();
        case kIdBlocked:
            return texts::kKeyBlocked.data();
        default:
            return "";
    }
}

LRESULT BandWindow::OnNotify(NMHDR& header) {
    // The text lives in the member tipBuffer_ because the tooltip reads lpszText after this
    // handler returns. These notifications come from the tooltip, not the toolbar, so they are
    // handled before the hwndFrom check.
    if (header.code == TTN_GETDISPINFOW) {
        auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
        switch (header.idFrom) {
            case kIdConfig:
                tipBuffer_ = Wide(std::string(texts::kTipConfig));
                break;
            case kIdPause:
                tipBuffer_ = Wide(pauseTip_);
                break;
            case kIdSearch:
                tipBuffer_ = Wide(searchTip_);
                break;
            case kIdBlocked:
                tipBuffer_ = Wide(std::string(texts::kTipBlocked));
                break;
            default:
                return 0;
        }
        info.lpszText = tipBuffer_.data();
        return 0;
    }
    if (header.hwndFrom != toolbar_ || !core_) return 0;
    if (header.code == TBN_DROPDOWN) {
        OnDropDown(reinterpret_cast<NMTOOLBARW&>(header).iItem);
        return TBDDRET_DEFAULT;
    }
    if (header.code == static_cast<UINT>(NM_LDOWN)) core_->MouseDown();
    return 0;
}

void BandWindow::OnCommand(WORD id, WORD code, HWND control) {
    if (!core_) return;
    if (control != nullptr && control == toolbar_) {
        core_->ButtonClick(KeyOf(id));
    } else if (control != nullptr && control == combo_) {
        // The picked list index is kept so SearchText reads that history item; any typing sets it
        // back to -1 so the typed text is read.
        if (code == CBN_SELENDOK) {
            selection_ = static_cast<int32_t>(SendMessageW(combo_, CB_GETCURSEL, 0, 0));
            core_->HistoryClick();
        } else if (code == CBN_EDITCHANGE) {
            selection_ = -1;
        }
    }
}

void BandWindow::OnDropDown(int command) {
    if (command == kIdBlocked) {
        OnBlockedDropDown();
        return;
    }
    const std::string buttonKey = KeyOf(command);
    Toolbar* core = core_.get();
    core->ButtonDropDown(buttonKey);
    // Each menu is built afresh when it opens, so only what the marking marks now shows the mark.
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return;
    std::vector<std::string> keys;
    if (buttonKey == texts::kKeyConfig) {
        for (const MenuEntry& entry : Toolbar::ConfigMenu()) {
            keys.push_back(entry.key);
            if (entry.IsSeparator()) {
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            } else {
                AppendMenuW(menu, MF_STRING, keys.size(), Wide(entry.text).c_str());
            }
        }
    } else if (buttonKey == texts::kKeySearch) {
        for (const std::string& entry : core->SearchMenu()) {
            keys.emplace_back();
            AppendMenuW(menu, MF_STRING, keys.size(), Wide(entry).c_str());
        }
    }
    // The menu runs a modal loop, during which the band may be unloaded or reloaded. The saved
    // core pointer and Loaded() catch both cases.
    const UINT chosen = TrackMenu(menu, command);
    DestroyMenu(menu);
    // The band may have been closed while the menu was open.
    if (chosen == 0 || chosen > keys.size() || core_.get() != core || !Loaded()) return;
    core->ButtonMenuClick(keys[chosen - 1], buttonKey, static_cast<int32_t>(chosen));
}

// Opens the menu under the button; rcExclude keeps it from covering the button when it has to
// move. TPM_RETURNCMD makes the chosen id, or 0, the return value.
UINT BandWindow::TrackMenu(HMENU menu, int command) {
    RECT button{};
    SendMessageW(toolbar_, TB_GETRECT, command, reinterpret_cast<LPARAM>(&button));
    MapWindowPoints(toolbar_, HWND_DESKTOP, reinterpret_cast<POINT*>(&button), 2);
    TPMPARAMS exclude{};
    exclude.cbSize = sizeof(exclude);
    exclude.rcExclude = button;
    return TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL, button.left,
                            button.bottom, toolbar_, &exclude);
}

namespace {

// A menu takes "&" as the mark of its access key; an address shows it as it is.
std::wstring MenuText(const std::string& text) {
    // Each "&" is doubled, so "a&b" shows as "a&b" rather than underlining "b".
    std::wstring wide = Wide(text);
    std::wstring escaped;
    for (wchar_t c : wide) {
        if (c == L'&') escaped += L'&';
        escaped += c;
    }
    return escaped;
}

}  // namespace

// Each blocked address opens a submenu of its two commands: the command ids are 1 + 2 * entry for
// "open" and 2 + 2 * entry for "allow".
void BandWindow::OnBlockedDropDown() {
    Toolbar* core = core_.get();
    const std::vector<BlockedMenuEntry> entries = core->OpenBlockedMenu();
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return;
    // If a submenu cannot be made, its entry is skipped but ids still follow i, so the other
    // entries keep their mapping. An empty allowText gives only the open command.
    for (size_t i = 0; i < entries.size(); ++i) {
        HMENU commands = CreatePopupMenu();
        if (commands == nullptr) continue;
        const UINT_PTR open = 1 + 2 * i;
        AppendMenuW(commands, MF_STRING, open, MenuText(entries[i].openText).c_str());
        if (!entries[i].allowText.empty()) {
            AppendMenuW(commands, MF_STRING, open + 1, MenuText(entries[i].allowText).c_str());
        }
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(commands), MenuText(entries[i].label).c_str());
    }
    const UINT chosen = TrackMenu(menu, kIdBlocked);
    DestroyMenu(menu);  // its submenus with it
    if (chosen == 0 || core_.get() != core || !Loaded()) return;
    // For example, chosen 4 gives index (4 - 1) / 2 = 1 and (4 - 1) % 2 = 1, so AllowSite for the
    // second entry.
    const auto index = static_cast<int32_t>((chosen - 1) / 2);
    core->BlockedMenuClick(index,
                           (chosen - 1) % 2 == 0 ? BlockedCommand::OpenWindow : BlockedCommand::AllowSite);
}

void BandWindow::ShowBlockedCount(int32_t count) {
    // The count is kept even before the controls exist. Layout runs again because the autosized
    // button's width follows its text.
    blockedCount_ = count;
    UpdateBlockedButton();
    Layout();
}

void BandWindow::UpdateBlockedButton() {
    if (toolbar_ == nullptr) return;
    blockedText_ = std::to_wstring(blockedCount_);
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_STATE | TBIF_TEXT;
    // Any count of 0 or below hides the button.
    info.fsState = static_cast<BYTE>(TBSTATE_ENABLED | (blockedCount_ > 0 ? 0 : TBSTATE_HIDDEN));
    info.pszText = blockedText_.data();
    SendMessageW(toolbar_, TB_SETBUTTONINFOW, kIdBlocked, reinterpret_cast<LPARAM>(&info));
}

void BandWindow::SetPauseEnabled(bool enabled) {
    // Remembered so a toolbar control made later starts in the same state.
    pauseEnabled_ = enabled;
    if (toolbar_ != nullptr)
        SendMessageW(toolbar_, TB_ENABLEBUTTON, kIdPause, MAKELONG(enabled ? TRUE : FALSE, 0));
}

void BandWindow::StartPauseTimer(int32_t milliseconds) {
    // SetTimer with the same id replaces a running timer, so this restarts it.
    if (window_ != nullptr) SetTimer(window_, kPauseTimer, static_cast<UINT>(milliseconds), nullptr);
}

void BandWindow::StopPauseTimer() {
    if (window_ != nullptr) KillTimer(window_, kPauseTimer);
}

std::string BandWindow::SearchText() {
    if (combo_ == nullptr) return {};
    // A picked history item still in range is read from the list. Otherwise the window text is
    // read, and the copied length bounds the conversion.
    if (selection_ >= 0 && selection_ < HistoryCount()) return HistoryItem(selection_);
    const int length = GetWindowTextLengthW(combo_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(combo_, text.data(), length + 1);
    return com::ToUtf8(text.c_str(), static_cast<size_t>(std::max(copied, 0)));
}

int32_t BandWindow::HistoryCount() {
    if (combo_ == nullptr) return 0;
    // CB_GETCOUNT can return CB_ERR (-1); it is clamped to 0.
    return std::max<int32_t>(0, static_cast<int32_t>(SendMessageW(combo_, CB_GETCOUNT, 0, 0)));
}

std::string BandWindow::HistoryItem(int32_t index) {
    if (combo_ == nullptr) return {};
    const LRESULT length = SendMessageW(combo_, CB_GETLBTEXTLEN, index, 0);
    // An index outside the list gives CB_ERR, and so empty text.
    if (length == CB_ERR) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo_, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    return com::ToUtf8(text.c_str(), static_cast<size_t>(length));
}

void BandWindow::InsertHistory(int32_t index, const std::string& text) {
    if (combo_ != nullptr)
        SendMessageW(combo_, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void BandWindow::RemoveHistory(int32_t index) {
    if (combo_ != nullptr) SendMessageW(combo_, CB_DELETESTRING, index, 0);
}

}  // namespace velmora::toolbar::shell
