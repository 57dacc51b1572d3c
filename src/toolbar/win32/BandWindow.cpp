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

constexpr UINT_PTR kPauseTimer = 1;
// A timer's message comes only when the thread has nothing else waiting, paint included: the controls are
// made and the start-up finishes once the browser has shown its window and its page.
constexpr UINT_PTR kStartUpTimer = 2;
constexpr int kToolbarControlId = 1;
constexpr int kSearchBoxId = 2;
constexpr int kPlaceholderTwips = 3000;
constexpr int kPlaceholderIndex = 3;
constexpr int kSearchListHeight = 200;

HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

int TwipsToPixels(int twips) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return MulDiv(twips, dpi, 1440);
}

std::wstring Wide(const std::string& text) {
    return com::ToWide(text);
}

}  // namespace

// The marks of the menu opening over a toolbar control of a band window of this module.
int BandWindow::QueryMarks(HWND toolbar, int itemCount, int* positions, int capacity) {
    HWND window = GetParent(toolbar);
    wchar_t className[64] = {};
    if (window == nullptr || !GetClassNameW(window, className, 64) ||
        lstrcmpW(className, kBandWindowClass) != 0) {
        return 0;
    }
    auto* self = reinterpret_cast<BandWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->Core() == nullptr) return 0;
    int count = 0;
    for (int32_t position : self->Core()->MarkedPositions(itemCount)) {
        if (count < capacity) positions[count++] = position;
    }
    return count;
}

BandWindow::~BandWindow() {
    Unload();
}

bool BandWindow::Load() {
    if (window_ != nullptr) return true;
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
    window_ = CreateWindowExW(0, kBandWindowClass, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 400, 28, nullptr,
                              nullptr, ThisModule(), this);
    if (window_ == nullptr) return false;
    pauseEnabled_ = true;
    pauseTip_ = std::string(texts::kTipPause);
    searchTip_ = std::string(texts::kTipSearch);
    selection_ = -1;
    core_ = std::make_unique<Toolbar>(
        ToolbarPorts{store_, *this, engine_, configManager_, box_, pump_, ThreadModuleState()},
        win32::FromHwnd(window_), NextToolbarIdentity());
    core_->BeginStartUp();
    return true;
}

void BandWindow::Shown() {
    if (window_ != nullptr && core_ && core_->StartUpPending())
        SetTimer(window_, kStartUpTimer, USER_TIMER_MINIMUM, nullptr);
}

void BandWindow::FinishStartUp() {
    if (window_ == nullptr || unloading_ || !core_ || !core_->StartUpPending()) return;
    KillTimer(window_, kStartUpTimer);
    if (!controlsMade_) {
        CreateControls();
        if (controlsCreated_) controlsCreated_();
    }
    core_->FinishStartUp();
}

void BandWindow::Unload() {
    if (window_ == nullptr || unloading_) return;
    unloading_ = true;
    KillTimer(window_, kStartUpTimer);
    if (core_) core_->ShutDown();
    KillTimer(window_, kPauseTimer);
    DestroyWindow(window_);
    window_ = toolbar_ = combo_ = nullptr;
    if (imagesKept_) DropButtonImages();
    imagesKept_ = false;
    if (controlsMade_) DropMenuMark();
    controlsMade_ = false;
    // The core stays until the next load or the window object's end: an event that set off this
    // unload may still be running in it.
    unloading_ = false;
}

void BandWindow::CreateControls() {
    controlsMade_ = true;
    KeepMenuMark();
    CreateToolbarControl();
    CreateSearchBox();
    Layout();
}

void BandWindow::CreateToolbarControl() {
    const HINSTANCE module = ThisModule();
    toolbar_ =
        CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                            CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                        0, 0, 400, 28, window_, reinterpret_cast<HMENU>(kToolbarControlId), module, nullptr);
    if (toolbar_ == nullptr) return;
    SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    const ButtonImages images = KeepButtonImages();
    imagesKept_ = true;
    SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.normal));
    SendMessageW(toolbar_, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(images.disabled));
    TBBUTTON buttons[5] = {};
    buttons[0] = {kImageConfig, kIdConfig, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, 0};
    buttons[1] = {0, 0, 0, BTNS_SEP, {}, 0, 0};
    // The engine may have been asked before the controls were made.
    buttons[2] = {kImagePause, kIdPause, static_cast<BYTE>(pauseEnabled_ ? TBSTATE_ENABLED : 0), BTNS_BUTTON,
                  {}, 0, 0};
    buttons[3] = {TwipsToPixels(kPlaceholderTwips), kIdPlaceholder, 0, BTNS_SEP, {}, 0, 0};
    buttons[4] = {kImageSearch, kIdSearch, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, 0};
    SendMessageW(toolbar_, TB_ADDBUTTONSW, 5, reinterpret_cast<LPARAM>(buttons));
    SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
}

void BandWindow::CreateSearchBox() {
    const HINSTANCE module = ThisModule();
    combo_ = CreateWindowExW(0, WC_COMBOBOXW, L"",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                             0, 0, 100, kSearchListHeight, window_, reinterpret_cast<HMENU>(kSearchBoxId),
                             module, nullptr);
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (combo_ != nullptr) SendMessageW(combo_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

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
    const int height = std::max<int>(size.cy, client.bottom);
    MoveWindow(toolbar_, 0, 0, std::max<int>(client.right, size.cx), height, TRUE);
    RECT place{};
    if (combo_ != nullptr &&
        SendMessageW(toolbar_, TB_GETITEMRECT, kPlaceholderIndex, reinterpret_cast<LPARAM>(&place))) {
        RECT box{};
        GetWindowRect(combo_, &box);
        SendMessageW(combo_, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&box));
        const int editHeight =
            static_cast<int>(SendMessageW(combo_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6;
        const int top = std::max<int>(0, (place.bottom - place.top - editHeight) / 2 + place.top);
        SetWindowPos(combo_, HWND_TOP, place.left, top, place.right - place.left, kSearchListHeight,
                     SWP_NOACTIVATE);
    }
}

HWND BandWindow::SearchEdit() const {
    if (combo_ == nullptr) return nullptr;
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(combo_, &info)) return info.hwndItem;
    return FindWindowExW(combo_, nullptr, L"Edit", nullptr);
}

LRESULT CALLBACK BandWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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

const char* BandWindow::KeyOf(int command) const {
    switch (command) {
        case kIdConfig:
            return texts::kKeyConfig.data();
        case kIdPause:
            return texts::kKeyPause.data();
        case kIdSearch:
            return texts::kKeySearch.data();
        default:
            return "";
    }
}

LRESULT BandWindow::OnNotify(NMHDR& header) {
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
        if (code == CBN_SELENDOK) {
            selection_ = static_cast<int32_t>(SendMessageW(combo_, CB_GETCURSEL, 0, 0));
            core_->HistoryClick();
        } else if (code == CBN_EDITCHANGE) {
            selection_ = -1;
        }
    }
}

void BandWindow::OnDropDown(int command) {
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
    RECT button{};
    SendMessageW(toolbar_, TB_GETRECT, command, reinterpret_cast<LPARAM>(&button));
    MapWindowPoints(toolbar_, HWND_DESKTOP, reinterpret_cast<POINT*>(&button), 2);
    TPMPARAMS exclude{};
    exclude.cbSize = sizeof(exclude);
    exclude.rcExclude = button;
    const UINT chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL,
                                         button.left, button.bottom, toolbar_, &exclude);
    DestroyMenu(menu);
    // The band may have been closed while the menu was open.
    if (chosen == 0 || chosen > keys.size() || core_.get() != core || !Loaded()) return;
    core->ButtonMenuClick(keys[chosen - 1], buttonKey, static_cast<int32_t>(chosen));
}

void BandWindow::SetPauseEnabled(bool enabled) {
    pauseEnabled_ = enabled;
    if (toolbar_ != nullptr)
        SendMessageW(toolbar_, TB_ENABLEBUTTON, kIdPause, MAKELONG(enabled ? TRUE : FALSE, 0));
}

void BandWindow::StartPauseTimer(int32_t milliseconds) {
    if (window_ != nullptr) SetTimer(window_, kPauseTimer, static_cast<UINT>(milliseconds), nullptr);
}

void BandWindow::StopPauseTimer() {
    if (window_ != nullptr) KillTimer(window_, kPauseTimer);
}

std::string BandWindow::SearchText() {
    if (combo_ == nullptr) return {};
    if (selection_ >= 0 && selection_ < HistoryCount()) return HistoryItem(selection_);
    const int length = GetWindowTextLengthW(combo_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(combo_, text.data(), length + 1);
    return com::ToUtf8(text.c_str(), static_cast<size_t>(std::max(copied, 0)));
}

int32_t BandWindow::HistoryCount() {
    if (combo_ == nullptr) return 0;
    return std::max<int32_t>(0, static_cast<int32_t>(SendMessageW(combo_, CB_GETCOUNT, 0, 0)));
}

std::string BandWindow::HistoryItem(int32_t index) {
    if (combo_ == nullptr) return {};
    const LRESULT length = SendMessageW(combo_, CB_GETLBTEXTLEN, index, 0);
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
