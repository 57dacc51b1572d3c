#pragma once
// The control abstraction on real Win32 controls of a dialog. Setting a value by program sends no
// notification the core would see as a user's change, except where noted.
#include "shared/win32/WinInclude.h"

#include <commctrl.h>

#include <string>

#include "config/Controls.h"

namespace velmora::config::win32 {

template <typename Base>
class Win32Control : public Base {
  public:
    explicit Win32Control(HWND hwnd = nullptr) : hwnd_(hwnd) {}
    void Bind(HWND hwnd) { hwnd_ = hwnd; }
    HWND Hwnd() const { return hwnd_; }
    bool Enabled() const override { return IsWindowEnabled(hwnd_) != FALSE; }
    void SetEnabled(bool enabled) override { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }

  protected:
    HWND hwnd_;
};

class Win32Button : public Win32Control<Button> {};

class Win32CheckBox : public Win32Control<CheckBox> {
  public:
    int32_t Value() const override;
    void SetValue(int32_t value) override;
};

class Win32OptionButton : public Win32Control<OptionButton> {
  public:
    bool Value() const override;
    void SetValue(bool value) override;
};

class Win32TextBox : public Win32Control<TextBox> {
  public:
    std::string Text() const override;
    // An edit control raises EN_CHANGE for this as for typing.
    void SetText(const std::string& text) override;
    void SetFocus() override;
    void Select(int32_t start, int32_t length) override;
};

// A drop-down list: a text that is none of its entries is kept, so that saving writes it back unchanged.
class Win32ComboBox : public Win32Control<ComboBox> {
  public:
    std::string Text() const override;
    void SetText(const std::string& text) override;

  private:
    std::string unlisted_;
};

class Win32ListBox : public Win32Control<ListBox> {
  public:
    int32_t Count() const override;
    std::string Item(int32_t index) const override;
    void AddItem(const std::string& text, int32_t index = -1) override;
    void RemoveItem(int32_t index) override;
    void Clear() override;
    int32_t ListIndex() const override;
    void SetListIndex(int32_t index) override;
    bool Selected(int32_t index) const override;

  private:
    bool MultiSelect() const;
};

class Win32ListView : public Win32Control<ListView> {
  public:
    int32_t Count() const override;
    int32_t AddItem(const std::string& text) override;
    std::string Text(int32_t index) const override;
    void SetText(int32_t index, const std::string& text) override;
    std::string SubItem(int32_t index, int32_t column) const override;
    void SetSubItem(int32_t index, int32_t column, const std::string& text) override;
    bool Checked(int32_t index) const override;
    void SetChecked(int32_t index, bool checked) override;
    void RemoveItem(int32_t index) override;
    void Clear() override;
    int32_t SelectedIndex() const override;
    int32_t Width() const override;
    void SetColumnWidth(int32_t column, int32_t width) override;
};

class Win32MenuItem : public MenuItem {
  public:
    void Bind(HMENU menu, UINT id) { menu_ = menu, id_ = id; }
    bool Enabled() const override;
    void SetEnabled(bool enabled) override;

  private:
    HMENU menu_ = nullptr;
    UINT id_ = 0;
};

}  // namespace velmora::config::win32
