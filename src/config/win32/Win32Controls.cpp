/*
 * Implements the dialog-control interfaces on real Win32 controls by sending them window messages.
 * On the interface side text is UTF-8; the controls hold UTF-16, and the COM text helpers convert
 * between the two. The combo box keeps a text that matches none of its entries in unlisted_, and
 * Text returns that text until an entry is matched. The list box chooses how it reads and sets its
 * selection by its multi-select style bits. Menu items are reached by command ID inside the menu
 * they are bound to.
 */
#include "config/win32/Win32Controls.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "shared/win32/com/ComText.h"

namespace velmora::config::win32 {
namespace {

using com::ToUtf8;
using com::ToWide;

std::string WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    // One more than the reported length leaves room for the terminator; a failed length of 0 still
    // gets that room.
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
    // Only the characters actually copied are converted; the length reported first may exceed
    // them.
    return ToUtf8(text.c_str(), static_cast<size_t>(copied > 0 ? copied : 0));
}

// One entry of a combo box, or nothing when there is none at index.
std::optional<std::string> ComboEntry(HWND combo, LRESULT index) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // CB_ERR here means the index is out of range.
    if (length == CB_ERR) return std::nullopt;
    std::wstring entry(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry.data()));
    // A failed copy gives an empty string rather than nothing.
    return ToUtf8(entry.c_str(), copied == CB_ERR ? 0 : static_cast<size_t>(copied));
}

}  // namespace

int32_t Win32CheckBox::Value() const {
    // An indeterminate box also reads as 0; only a checked box gives 1.
    return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}
void Win32CheckBox::SetValue(int32_t value) {
    // Any value but 1 unchecks the box, so this never sets a third state.
    SendMessageA(hwnd_, BM_SETCHECK, value == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32OptionButton::Value() const {
    return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void Win32OptionButton::SetValue(bool value) {
    SendMessageA(hwnd_, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::string Win32TextBox::Text() const {
    return WindowText(hwnd_);
}
void Win32TextBox::SetText(const std::string& text) {
    SetWindowTextW(hwnd_, ToWide(text).c_str());
}
void Win32TextBox::SetFocus() {
    HWND dialog = GetParent(hwnd_);
    // WM_NEXTDLGCTL with TRUE moves focus the way the dialog manager does, so the default button
    // is updated too.
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hwnd_), TRUE);
}
void Win32TextBox::Select(int32_t start, int32_t length) {
    // The core counts bytes of its UTF-8 text; the box, UTF-16 units.
    const std::string text = Text();
    // Negative start or length is clamped to 0. Example: for "é1", start 2 and length 1 cover
    // bytes 2 to 3. The é takes two bytes but one UTF-16 unit, so the box selects units 1 to 2.
    const size_t first = static_cast<size_t>(std::max(start, 0));
    const size_t last = first + static_cast<size_t>(std::max(length, 0));
    SendMessageW(hwnd_, EM_SETSEL, velmora::win32::Utf16Offset(text, first),
                 velmora::win32::Utf16Offset(text, last));
}

std::string Win32ComboBox::Text() const {
    const LRESULT selected = SendMessageW(hwnd_, CB_GETCURSEL, 0, 0);
    // With no selection the kept unlisted text is returned; it is empty after a matched SetText.
    if (selected == CB_ERR) return unlisted_;
    return ComboEntry(hwnd_, selected).value_or(unlisted_);
}

void Win32ComboBox::SetText(const std::string& text) {
    // Entries compare with letter case, as the engine reads the key names.
    const LRESULT count = SendMessageW(hwnd_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (ComboEntry(hwnd_, i).value_or(std::string()) == text) {
            SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            unlisted_.clear();
            return;
        }
    }
    // The -1 clears the selection, so Text falls back to unlisted_.
    SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    unlisted_ = text;
}

int32_t Win32ListBox::Count() const {
    return static_cast<int32_t>(SendMessageA(hwnd_, LB_GETCOUNT, 0, 0));
}

std::string Win32ListBox::Item(int32_t index) const {
    const LRESULT length = SendMessageW(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(hwnd_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    // The string is cut to the copied count so no trailing NULs reach the result.
    text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
    return ToUtf8(text.c_str(), text.size());
}

void Win32ListBox::AddItem(const std::string& text, int32_t index) {
    const std::wstring wide = ToWide(text);
    // A negative index adds the item at the end, or at its sorted place in a sorted box; otherwise
    // it is inserted at index.
    if (index < 0) {
        SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    } else {
        SendMessageW(hwnd_, LB_INSERTSTRING, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(wide.c_str()));
    }
}

void Win32ListBox::RemoveItem(int32_t index) {
    SendMessageA(hwnd_, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}
void Win32ListBox::Clear() {
    SendMessageA(hwnd_, LB_RESETCONTENT, 0, 0);
}

bool Win32ListBox::MultiSelect() const {
    // Either style lets several items be selected at once, so the single-selection messages do not
    // apply.
    return (GetWindowLongA(hwnd_, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
}

int32_t Win32ListBox::ListIndex() const {
    if (MultiSelect()) {
        // In a multi-select box the caret item counts as the list index only when it is also
        // selected; otherwise the result is -1. Selected takes its multi-select path here, so the
        // two methods do not recurse.
        const LRESULT caret = SendMessageA(hwnd_, LB_GETCARETINDEX, 0, 0);
        return caret != LB_ERR && caret < Count() && Selected(static_cast<int32_t>(caret))
                   ? static_cast<int32_t>(caret)
                   : -1;
    }
    const LRESULT selected = SendMessageA(hwnd_, LB_GETCURSEL, 0, 0);
    return selected == LB_ERR ? -1 : static_cast<int32_t>(selected);
}

void Win32ListBox::SetListIndex(int32_t index) {
    if (MultiSelect()) {
        // Deselects every item (-1 means all), then selects only index; a negative index leaves
        // none selected.
        SendMessageA(hwnd_, LB_SETSEL, FALSE, -1);
        if (index >= 0) SendMessageA(hwnd_, LB_SETSEL, TRUE, index);
        SendMessageA(hwnd_, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
        return;
    }
    // In a single-select box, -1 clears the selection.
    SendMessageA(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool Win32ListBox::Selected(int32_t index) const {
    if (MultiSelect()) return SendMessageA(hwnd_, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    // In a single-select box this compares with the current selection, so -1 matches when nothing
    // is selected.
    return ListIndex() == index;
}

int32_t Win32ListView::Count() const {
    return static_cast<int32_t>(ListView_GetItemCount(hwnd_));
}

int32_t Win32ListView::AddItem(const std::string& text) {
    std::wstring wide = ToWide(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // Appends at the end; the returned value is the index the control chose, or -1 on failure.
    item.iItem = Count();
    item.pszText = wide.data();
    return static_cast<int32_t>(SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

std::string Win32ListView::SubItem(int32_t index, int32_t column) const {
    // Reads into a fixed 4096-character buffer; longer text is cut by the control.
    std::vector<wchar_t> buffer(4096, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    SendMessageW(hwnd_, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    // Forces a terminator before the view scans for the first NUL.
    buffer.back() = L'\0';
    return ToUtf8(std::wstring_view(buffer.data()));
}

void Win32ListView::SetSubItem(int32_t index, int32_t column, const std::string& text) {
    std::wstring wide = ToWide(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = wide.data();
    SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

std::string Win32ListView::Text(int32_t index) const {
    return SubItem(index, 0);
}
void Win32ListView::SetText(int32_t index, const std::string& text) {
    SetSubItem(index, 0, text);
}

bool Win32ListView::Checked(int32_t index) const {
    return ListView_GetCheckState(hwnd_, index) != FALSE;
}
void Win32ListView::SetChecked(int32_t index, bool checked) {
    ListView_SetCheckState(hwnd_, index, checked ? TRUE : FALSE);
}
void Win32ListView::RemoveItem(int32_t index) {
    ListView_DeleteItem(hwnd_, index);
}
void Win32ListView::Clear() {
    ListView_DeleteAllItems(hwnd_);
}

int32_t Win32ListView::SelectedIndex() const {
    // Searches from the start for the first selected item; -1 when there is none.
    return static_cast<int32_t>(ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED));
}

int32_t Win32ListView::Width() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Client-area width in pixels, which excludes the border and a vertical scroll bar.
    return client.right - client.left;
}

void Win32ListView::SetColumnWidth(int32_t column, int32_t width) {
    ListView_SetColumnWidth(hwnd_, column, width);
}

bool Win32MenuItem::Enabled() const {
    // Disabled or grayed both count as not enabled. The -1 that GetMenuState returns for a missing
    // item also reads as not enabled.
    return (GetMenuState(menu_, id_, MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED)) == 0;
}

void Win32MenuItem::SetEnabled(bool enabled) {
    // Disabling grays the item as well.
    EnableMenuItem(menu_, id_, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace velmora::config::win32
