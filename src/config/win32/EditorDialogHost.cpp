#include "config/win32/EditorDialogHost.h"

#include <commctrl.h>

#include "config/EditorDialogs.h"
#include "config/win32/ConfigResources.h"
#include "config/win32/Win32Controls.h"

namespace velmora::config::win32 {
namespace {

constexpr UINT kFirstShown = WM_APP + 1;

// One open editor: its window, its controls, and whether the core asked to unload it.
struct EditorBase : DialogView {
    HWND hwnd = nullptr;
    bool unload = false;
    void Unload() override { unload = true; }
    virtual ~EditorBase() = default;
    virtual void Load(HWND dialog) = 0;
    virtual void Command(UINT id, UINT code) = 0;
    virtual void FirstShown() {}
    virtual void KeyUp(HWND) {}
};

struct UrlEditor : EditorBase {
    explicit UrlEditor(AddUrlDialog& d) : model(d) {}
    AddUrlDialog& model;
    Win32TextBox txtURL;
    void Load(HWND dialog) override {
        txtURL.Bind(GetDlgItem(dialog, IDC_DLG_TXTURL));
        model.Load({txtURL}, *this);
        PostMessageA(dialog, kFirstShown, 0, 0);
    }
    void FirstShown() override { model.Form_FirstResize(); }
    void Command(UINT id, UINT) override {
        if (id == IDOK) model.cmdOK_Click();
        if (id == IDCANCEL) model.cmdCancel_Click();
    }
};

struct BannerEditor : EditorBase {
    explicit BannerEditor(AddBannerSizeDialog& d) : model(d) {}
    AddBannerSizeDialog& model;
    Win32TextBox txtHeight, txtWidth;
    bool loaded = false;
    void Load(HWND dialog) override {
        txtHeight.Bind(GetDlgItem(dialog, IDC_DLG_TXTHEIGHT));
        txtWidth.Bind(GetDlgItem(dialog, IDC_DLG_TXTWIDTH));
        model.Load({txtHeight, txtWidth}, *this);
        loaded = true;
    }
    void Command(UINT id, UINT code) override {
        if (id == IDC_DLG_TXTHEIGHT && code == EN_CHANGE && loaded) model.txtHeight_Change();
        if (id == IDOK) model.cmdOK_Click();
        if (id == IDCANCEL) model.cmdCancel_Click();
    }
    void KeyUp(HWND control) override {
        if (control == txtWidth.Hwnd()) model.txtWidth_KeyUp();
    }
};

struct SearchEditor : EditorBase {
    explicit SearchEditor(AddSearchDialog& d) : model(d) {}
    AddSearchDialog& model;
    Win32TextBox txtName, txtURL;
    void Load(HWND dialog) override {
        txtName.Bind(GetDlgItem(dialog, IDC_DLG_TXTNAME));
        txtURL.Bind(GetDlgItem(dialog, IDC_DLG_TXTURL));
        model.Load({txtName, txtURL}, *this);
    }
    void Command(UINT id, UINT) override {
        if (id == IDOK) model.cmdOK_Click();
        if (id == IDCANCEL) model.cmdCancel_Click();
    }
};

// The width box tells its key releases, which an edit control keeps to itself.
LRESULT CALLBACK KeyUpSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) {
    if (message == WM_KEYUP) {
        try {
            reinterpret_cast<EditorBase*>(data)->KeyUp(hwnd);
        } catch (...) {
        }
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &KeyUpSubclass, 1);
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK EditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* editor = reinterpret_cast<EditorBase*>(lParam);
        editor->hwnd = hwnd;
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        if (HWND width = GetDlgItem(hwnd, IDC_DLG_TXTWIDTH)) {
            SetWindowSubclass(width, &KeyUpSubclass, 1, reinterpret_cast<DWORD_PTR>(editor));
        }
        try {
            editor->Load(hwnd);
        } catch (...) {
        }
        return TRUE;
    }
    auto* editor = reinterpret_cast<EditorBase*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (editor == nullptr) return FALSE;
    try {
        if (message == kFirstShown) editor->FirstShown();
        if (message == WM_COMMAND) editor->Command(LOWORD(wParam), HIWORD(wParam));
    } catch (...) {
        // No error may unwind through the dialog manager.
    }
    if (editor->unload) EndDialog(hwnd, IDOK);
    return message == WM_COMMAND || message == kFirstShown ? TRUE : FALSE;
}

void Run(HINSTANCE instance, int resource, HWND owner, EditorBase& editor) {
    DialogBoxParamW(instance, MAKEINTRESOURCEW(resource), owner, &EditorProc,
                    reinterpret_cast<LPARAM>(&editor));
}

}  // namespace

void Win32DialogHost::ShowModal(AddUrlDialog& dialog) {
    UrlEditor editor(dialog);
    Run(instance_, IDD_ADDURL, owner_(), editor);
}

void Win32DialogHost::ShowModal(AddBannerSizeDialog& dialog) {
    BannerEditor editor(dialog);
    Run(instance_, IDD_ADDBANNERSIZE, owner_(), editor);
}

void Win32DialogHost::ShowModal(AddSearchDialog& dialog) {
    SearchEditor editor(dialog);
    Run(instance_, IDD_ADDSEARCH, owner_(), editor);
}

}  // namespace velmora::config::win32
