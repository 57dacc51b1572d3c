#include "config/win32/SettingsDialog.h"

#include <array>

#include "config/ConfigTexts.h"
#include "config/win32/ConfigResources.h"
#include "shared/win32/HandleConversion.h"

namespace velmora::config::win32 {
namespace {

// The controls of each tab, in tab order.
const std::array<std::vector<int>, 6> kPages{{
    {IDC_FRAGENERAL,      IDC_OPTSTARTUP,   IDC_OPTLOADWITHKILLER,
     IDC_OPTLOADFROMMENU, IDC_FRANOTICE,    IDC_CHKPLAYSOUND,
     IDC_CHKBEEP,         IDC_CMDSOUNDFILE, IDC_CMDTESTSOUND,
     IDC_FRAADVANCED,     IDC_LABEL1,       IDC_TXTSPEED,
     IDC_UDBSPEED,        IDC_LABEL4,       IDC_LABEL3,
     IDC_TXTPAUSE,        IDC_UDBPAUSE,     IDC_LABEL2,
     IDC_LBLPAUSEKEY,     IDC_CBOPAUSEKEY},
    {IDC_LABEL5, IDC_LSTEXCLUDE, IDC_CMDADDURL, IDC_CMDREMOVEURL},
    {IDC_LABEL6, IDC_LSTCLOSEDWND, IDC_CMDREFRESHLOG, IDC_CMDADDTO},
    {IDC_LABEL7, IDC_LVWBANNERS, IDC_CMDADDSIZE, IDC_CMDREMOVESIZE},
    {IDC_LABEL8, IDC_LVWSEARCHURLS, IDC_CMDADDSEARCH, IDC_CMDEDITSEARCH, IDC_CMDREMOVESEARCH},
    {IDC_IMGLOGO, IDC_LABEL11, IDC_LBLNAVSITE, IDC_LBLABOUT},
}};

void AddColumns(HWND list, const auto& captions) {
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    for (size_t i = 0; i < captions.size(); ++i) {
        std::string caption(captions[i]);
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = 80;
        column.pszText = caption.data();
        column.iSubItem = static_cast<int>(i);
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

bool IsEditControl(HWND window) {
    char name[16] = {};
    return GetClassNameA(window, name, sizeof name) > 0 && lstrcmpiA(name, "Edit") == 0;
}

// The tab's page in the dialog's client coordinates.
RECT PageRect(HWND dialog, HWND tab) {
    RECT page{};
    GetClientRect(tab, &page);
    TabCtrl_AdjustRect(tab, FALSE, &page);
    MapWindowPoints(tab, dialog, reinterpret_cast<POINT*>(&page), 2);
    return page;
}

LONG Wrap(LONG value, LONG size) {
    return size > 0 ? ((value % size) + size) % size : 0;
}

}  // namespace

HBRUSH SettingsDialog::PageBrush() {
    HWND tab = GetDlgItem(hwnd_.Get(), IDC_TAB);
    RECT client{};
    if (tab == nullptr || !GetClientRect(tab, &client) || client.right <= 0 || client.bottom <= 0)
        return nullptr;
    if (pageBrush_ && pageSize_.cx == client.right && pageSize_.cy == client.bottom)
        return static_cast<HBRUSH>(pageBrush_.Get());
    pageBrush_.Reset();
    pageBitmap_.Reset();
    // The tab may ask the dialog to erase beneath it while it draws into the pattern.
    if (makingPageBrush_) return nullptr;
    makingPageBrush_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{makingPageBrush_};
    HDC tabDc = GetDC(tab);
    if (tabDc == nullptr) return nullptr;
    velmora::win32::UniqueMemoryDc memory(CreateCompatibleDC(tabDc));
    velmora::win32::UniqueGdiObject bitmap(CreateCompatibleBitmap(tabDc, client.right, client.bottom));
    ReleaseDC(tab, tabDc);
    if (!memory || !bitmap) return nullptr;
    HGDIOBJ old = SelectObject(memory.Get(), bitmap.Get());
    // Beneath the tab lies the dialog's face; the tab draws its page over it, themed or not.
    FillRect(memory.Get(), &client, GetSysColorBrush(COLOR_3DFACE));
    SendMessageA(tab, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.Get()), PRF_CLIENT | PRF_ERASEBKGND);
    SelectObject(memory.Get(), old);
    pageBrush_.Reset(CreatePatternBrush(static_cast<HBITMAP>(bitmap.Get())));
    if (!pageBrush_) return nullptr;
    pageBitmap_ = std::move(bitmap);
    pageSize_ = {client.right, client.bottom};
    return static_cast<HBRUSH>(pageBrush_.Get());
}

bool SettingsDialog::AlignPageBrush(HWND window, HDC dc) {
    HWND tab = GetDlgItem(hwnd_.Get(), IDC_TAB);
    if (tab == nullptr || window == nullptr) return false;
    RECT bounds{};
    GetWindowRect(window, &bounds);
    MapWindowPoints(nullptr, hwnd_.Get(), reinterpret_cast<POINT*>(&bounds), 2);
    const RECT page = PageRect(hwnd_.Get(), tab);
    RECT inside{};
    if (!IntersectRect(&inside, &bounds, &page)) return false;  // OK, Apply and Cancel lie beside the tab
    if (PageBrush() == nullptr) return false;
    // The pattern starts at the tab's client origin, in the device units of whatever DC paints (a
    // control's own, a buffer of a themed control, or the dialog's).
    POINT origin{0, 0};
    MapWindowPoints(tab, window, &origin, 1);
    LPtoDP(dc, &origin, 1);
    SetBrushOrgEx(dc, Wrap(origin.x, pageSize_.cx), Wrap(origin.y, pageSize_.cy), nullptr);
    return true;
}

bool SettingsDialog::OnEraseBackground(HDC dc) {
    HWND tab = GetDlgItem(hwnd_.Get(), IDC_TAB);
    if (tab == nullptr || PageBrush() == nullptr) return false;
    RECT client{};
    GetClientRect(hwnd_.Get(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    const RECT page = PageRect(hwnd_.Get(), tab);
    POINT origin{0, 0};
    MapWindowPoints(tab, hwnd_.Get(), &origin, 1);
    LPtoDP(dc, &origin, 1);
    SetBrushOrgEx(dc, Wrap(origin.x, pageSize_.cx), Wrap(origin.y, pageSize_.cy), nullptr);
    FillRect(dc, &page, static_cast<HBRUSH>(pageBrush_.Get()));
    return true;
}

std::unique_ptr<SettingsDialog> SettingsDialog::Create(HINSTANCE instance) {
    std::unique_ptr<SettingsDialog> dialog(new SettingsDialog(instance));
    // A Unicode dialog: its edit boxes and lists then hold and hand over text of every script.
    HWND hwnd = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_CONFIG), nullptr,
                                   &SettingsDialog::DialogProc, reinterpret_cast<LPARAM>(dialog.get()));
    if (hwnd == nullptr) return nullptr;
    return dialog;
}

SettingsDialog::~SettingsDialog() {
    model_ = nullptr;
    hwnd_.Reset();
    if (menu_ != nullptr) DestroyMenu(menu_);
}

void SettingsDialog::Initialize(HWND hwnd) {
    hwnd_.Reset(hwnd);
    SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
    auto item = [hwnd](int id) { return GetDlgItem(hwnd, id); };
    optStartup_.Bind(item(IDC_OPTSTARTUP));
    optLoadWithKiller_.Bind(item(IDC_OPTLOADWITHKILLER));
    optLoadFromMenu_.Bind(item(IDC_OPTLOADFROMMENU));
    chkPlaySound_.Bind(item(IDC_CHKPLAYSOUND));
    chkBeep_.Bind(item(IDC_CHKBEEP));
    cmdSoundFile_.Bind(item(IDC_CMDSOUNDFILE));
    cmdTestSound_.Bind(item(IDC_CMDTESTSOUND));
    txtSpeed_.Bind(item(IDC_TXTSPEED));
    txtPause_.Bind(item(IDC_TXTPAUSE));
    cboPauseKey_.Bind(item(IDC_CBOPAUSEKEY));
    lstExclude_.Bind(item(IDC_LSTEXCLUDE));
    cmdAddURL_.Bind(item(IDC_CMDADDURL));
    cmdRemoveURL_.Bind(item(IDC_CMDREMOVEURL));
    lstClosedWnd_.Bind(item(IDC_LSTCLOSEDWND));
    cmdRefreshLog_.Bind(item(IDC_CMDREFRESHLOG));
    cmdAddTo_.Bind(item(IDC_CMDADDTO));
    lvwBanners_.Bind(item(IDC_LVWBANNERS));
    cmdAddSize_.Bind(item(IDC_CMDADDSIZE));
    cmdRemoveSize_.Bind(item(IDC_CMDREMOVESIZE));
    lvwSearchURLs_.Bind(item(IDC_LVWSEARCHURLS));
    cmdAddSearch_.Bind(item(IDC_CMDADDSEARCH));
    cmdEditSearch_.Bind(item(IDC_CMDEDITSEARCH));
    cmdRemoveSearch_.Bind(item(IDC_CMDREMOVESEARCH));
    cmdOK_.Bind(item(IDC_CMDOK));
    cmdApply_.Bind(item(IDC_CMDAPPLY));
    cmdCancel_.Bind(item(IDC_CMDCANCEL));

    menu_ = LoadMenuA(instance_, MAKEINTRESOURCEA(IDR_MENU_CONFIG));
    trayMenu_ = GetSubMenu(menu_, 0);
    mnuStartKiller_.Bind(trayMenu_, IDM_STARTKILLER);
    mnuStopKiller_.Bind(trayMenu_, IDM_STOPKILLER);
    mnuPauseKiller_.Bind(trayMenu_, IDM_PAUSEKILLER);

    HWND tab = item(IDC_TAB);
    for (size_t i = 0; i < texts::kTabCaptions.size(); ++i) {
        std::string caption(texts::kTabCaptions[i]);
        TCITEMA tabItem{};
        tabItem.mask = TCIF_TEXT;
        tabItem.pszText = caption.data();
        SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&tabItem));
    }
    SetWindowPos(tab, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (std::string_view key : texts::kPauseKeys) {
        SendMessageA(cboPauseKey_.Hwnd(), CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(std::string(key).c_str()));
    }
    SendMessageA(item(IDC_UDBSPEED), UDM_SETRANGE32, 1, 10);
    SendMessageA(item(IDC_UDBPAUSE), UDM_SETRANGE32, 1, 30);
    SendMessageA(txtPause_.Hwnd(), EM_LIMITTEXT, 3, 0);
    txtSpeed_.SetText("6");
    txtPause_.SetText("5");
    AddColumns(lvwBanners_.Hwnd(), texts::kBannerColumns);
    AddColumns(lvwSearchURLs_.Hwnd(), texts::kSearchColumns);
    SetDlgItemTextA(hwnd, IDC_LBLNAVSITE, std::string(texts::kWebAddress).c_str());
    const std::string about =
        std::string(texts::kAboutText) + std::string(texts::kAboutVersion) + VELMORA_VERSION_TEXT;
    SetDlgItemTextA(hwnd, IDC_LBLABOUT, about.c_str());
    icon_ = static_cast<HICON>(
        LoadImageA(instance_, MAKEINTRESOURCEA(IDI_TRAY), IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    ShowPage(0);
}

SettingsControls SettingsDialog::Controls() {
    return {optStartup_,   optLoadWithKiller_, optLoadFromMenu_, chkPlaySound_,  chkBeep_,
            cmdSoundFile_, cmdTestSound_,      txtSpeed_,        txtPause_,      cboPauseKey_,
            lstExclude_,   cmdAddURL_,         cmdRemoveURL_,    lstClosedWnd_,  cmdRefreshLog_,
            cmdAddTo_,     lvwBanners_,        cmdAddSize_,      cmdRemoveSize_, lvwSearchURLs_,
            cmdAddSearch_, cmdEditSearch_,     cmdRemoveSearch_, cmdOK_,         cmdApply_,
            cmdCancel_,    mnuStartKiller_,    mnuStopKiller_,   mnuPauseKiller_};
}

void SettingsDialog::Attach(SettingsWindow* model, std::function<void()> onClosed) {
    model_ = model;
    onClosed_ = std::move(onClosed);
}

WindowHandle SettingsDialog::Handle() const {
    return velmora::win32::FromHwnd(hwnd_.Get());
}

void SettingsDialog::Show() {
    ShowWindow(hwnd_.Get(), SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_.Get());
}

void SettingsDialog::Hide() {
    ShowWindow(hwnd_.Get(), SW_HIDE);
}

bool SettingsDialog::Visible() const {
    return IsWindowVisible(hwnd_.Get()) != FALSE;
}

void SettingsDialog::SelectTab(int index) {
    TabCtrl_SetCurSel(GetDlgItem(hwnd_.Get(), IDC_TAB), index);
    ShowPage(index);
}

void SettingsDialog::ShowPage(int index) {
    for (size_t page = 0; page < kPages.size(); ++page) {
        for (int id : kPages[page]) {
            ShowWindow(GetDlgItem(hwnd_.Get(), id), static_cast<int>(page) == index ? SW_SHOWNA : SW_HIDE);
        }
    }
}

void SettingsDialog::ShowTrayMenu() {
    SetForegroundWindow(hwnd_.Get());
    POINT at{};
    GetCursorPos(&at);
    SetMenuDefaultItem(trayMenu_, IDM_PAUSEKILLER, FALSE);
    const UINT command = static_cast<UINT>(TrackPopupMenu(
        trayMenu_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd_.Get(), nullptr));
    // The menu closes properly on the next click elsewhere only after a message to its owner.
    PostMessageA(hwnd_.Get(), WM_NULL, 0, 0);
    if (command != 0) OnCommand(command, 0);
}

void SettingsDialog::PostClose() {
    PostMessageA(hwnd_.Get(), WM_CLOSE, 0, 0);
}

void SettingsDialog::Close() {
    if (closing_) return;
    closing_ = true;
    if (onClosed_) onClosed_();  // destroys this dialog
}

INT_PTR CALLBACK SettingsDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        reinterpret_cast<SettingsDialog*>(lParam)->Initialize(hwnd);
        return TRUE;
    }
    auto* dialog = reinterpret_cast<SettingsDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (dialog == nullptr || dialog->model_ == nullptr) {
        // Before the model is attached, a close only hides.
        if (message == WM_CLOSE) return TRUE;
        return FALSE;
    }
    try {
        return dialog->OnMessage(message, wParam, lParam);
    } catch (...) {
        // No error may unwind through the system's message dispatch.
        return TRUE;
    }
}

INT_PTR SettingsDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
            return FALSE;
        case WM_VSCROLL:
            if (LOWORD(wParam) != SB_THUMBPOSITION) return FALSE;
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd_.Get(), IDC_UDBSPEED))
                model_->udbSpeed_Change();
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd_.Get(), IDC_UDBPAUSE))
                model_->udbPause_Change();
            return TRUE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) != SC_CLOSE) return FALSE;
            if (!model_->QueryUnload(true)) Close();
            SetWindowLongPtrA(hwnd_.Get(), DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_CLOSE:
            if (!model_->QueryUnload(false)) Close();
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) Close();
            return TRUE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) model_->Activated();
            return FALSE;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            // Labels, boxes and buttons on a tab's page take the page's own background, which the tab
            // draws beneath them (they are the dialog's children, not a page's).
            auto dc = reinterpret_cast<HDC>(wParam);
            auto control = reinterpret_cast<HWND>(lParam);
            if (message == WM_CTLCOLORSTATIC && IsEditControl(control)) {
                // A read-only field keeps the field colour.
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
            }
            if (!AlignPageBrush(control, dc)) return FALSE;
            SetBkMode(dc, TRANSPARENT);
            if (control == GetDlgItem(hwnd_.Get(), IDC_LBLNAVSITE)) SetTextColor(dc, RGB(0, 0, 204));
            return reinterpret_cast<INT_PTR>(pageBrush_.Get());
        }
        case WM_ERASEBKGND:
            // Themed controls draw what lies beneath them by asking the dialog to erase their part.
            if (!OnEraseBackground(reinterpret_cast<HDC>(wParam))) return FALSE;
            SetWindowLongPtrA(hwnd_.Get(), DWLP_MSGRESULT, TRUE);
            return TRUE;
        case WM_THEMECHANGED:
        case WM_SYSCOLORCHANGE:
            pageBrush_.Reset();
            pageBitmap_.Reset();
            return FALSE;
        default:
            return FALSE;
    }
}

void SettingsDialog::OnCommand(UINT id, UINT code) {
    SettingsWindow& m = *model_;
    switch (id) {
        case IDC_CMDOK:
            m.cmdOK_Click();
            break;
        case IDC_CMDAPPLY:
            m.cmdApply_Click();
            break;
        case IDC_CMDCANCEL:
            m.cmdCancel_Click();
            break;
        case IDC_OPTSTARTUP:
        case IDC_OPTLOADWITHKILLER:
        case IDC_OPTLOADFROMMENU:
            if (code == BN_CLICKED) m.optStartup_Click();
            break;
        case IDC_CHKPLAYSOUND:
            if (code == BN_CLICKED) m.chkPlaySound_Click();
            break;
        case IDC_CHKBEEP:
            if (code == BN_CLICKED) m.chkBeep_Click();
            break;
        case IDC_CMDSOUNDFILE:
            m.cmdSoundFile_Click();
            break;
        case IDC_CMDTESTSOUND:
            m.cmdTestSound_Click();
            break;
        case IDC_CBOPAUSEKEY:
            if (code == CBN_SELCHANGE) m.cboPauseKey_Change();
            break;
        case IDC_LSTEXCLUDE:
            if (code == LBN_SELCHANGE) m.lstExclude_Click();
            break;
        case IDC_CMDADDURL:
            m.cmdAddURL_Click();
            break;
        case IDC_CMDREMOVEURL:
            m.cmdRemoveURL_Click();
            break;
        case IDC_CMDREFRESHLOG:
            m.cmdRefreshLog_Click();
            break;
        case IDC_CMDADDTO:
            m.cmdAddTo_Click();
            break;
        case IDC_CMDADDSIZE:
            m.cmdAddSize_Click();
            break;
        case IDC_CMDREMOVESIZE:
            m.cmdRemoveSize_Click();
            break;
        case IDC_CMDADDSEARCH:
            m.cmdAddSearch_Click();
            break;
        case IDC_CMDEDITSEARCH:
            m.cmdEditSearch_Click();
            break;
        case IDC_CMDREMOVESEARCH:
            m.cmdRemoveSearch_Click();
            break;
        case IDC_IMGLOGO:
        case IDC_LBLNAVSITE:
            if (code == STN_CLICKED) m.lblNavSite_Click();
            break;
        case IDM_STARTKILLER:
            m.mnuStartKiller_Click();
            break;
        case IDM_STOPKILLER:
            m.mnuStopKiller_Click();
            break;
        case IDM_PAUSEKILLER:
            m.mnuPauseKiller_Click();
            break;
        case IDM_SHOWCONFIG:
            m.mnuShowConfig_Click();
            break;
        case IDM_EXIT:
            m.mnuExit_Click();
            break;
        default:
            break;
    }
}

void SettingsDialog::OnNotify(const NMHDR& header) {
    if (header.idFrom == IDC_TAB && header.code == TCN_SELCHANGE) {
        ShowPage(TabCtrl_GetCurSel(header.hwndFrom));
        return;
    }
    if (header.code != LVN_ITEMCHANGED) return;
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // Only a change of the check box counts, not of the selection.
    if ((change.uChanged & LVIF_STATE) == 0 ||
        ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) == 0) {
        return;
    }
    if (header.idFrom == IDC_LVWBANNERS) model_->lvwBanners_ItemCheck();
    if (header.idFrom == IDC_LVWSEARCHURLS) model_->lvwSearchURLs_ItemCheck();
}

void RunMessageLoop(const std::function<HWND()>& modeless) {
    MSG message;
    // Wide throughout: a character typed into a Unicode window never passes through the code page.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        HWND dialog = modeless();
        if (dialog != nullptr && IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace velmora::config::win32
