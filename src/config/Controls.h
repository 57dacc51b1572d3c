#pragma once
// The small control abstraction through which the core reaches the controls of its windows. Indexes
// count from 0. Setting a value by program never calls back into the core: the core runs the handlers
// that such a change calls for itself.
#include <cstdint>
#include <string>

namespace velmora::config {

class Control {
  public:
    virtual ~Control() = default;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

class Button : public Control {};

class MenuItem : public Control {};

class CheckBox : public Control {
  public:
    // 0 clear, 1 ticked.
    virtual int32_t Value() const = 0;
    virtual void SetValue(int32_t value) = 0;
};

class OptionButton : public Control {
  public:
    virtual bool Value() const = 0;
    virtual void SetValue(bool value) = 0;
};

class TextBox : public Control {
  public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetFocus() = 0;
    // Selects length characters from start (both counted in characters from 0).
    virtual void Select(int32_t start, int32_t length) = 0;
};

class ComboBox : public Control {
  public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

class ListBox : public Control {
  public:
    virtual int32_t Count() const = 0;
    virtual std::string Item(int32_t index) const = 0;
    // Appends when index is -1.
    virtual void AddItem(const std::string& text, int32_t index = -1) = 0;
    virtual void RemoveItem(int32_t index) = 0;
    virtual void Clear() = 0;
    // The selected (focused) entry, or -1.
    virtual int32_t ListIndex() const = 0;
    virtual void SetListIndex(int32_t index) = 0;
    virtual bool Selected(int32_t index) const = 0;
};

class ListView : public Control {
  public:
    virtual int32_t Count() const = 0;
    // Appends an entry; returns its index.
    virtual int32_t AddItem(const std::string& text) = 0;
    virtual std::string Text(int32_t index) const = 0;
    virtual void SetText(int32_t index, const std::string& text) = 0;
    virtual std::string SubItem(int32_t index, int32_t column) const = 0;
    virtual void SetSubItem(int32_t index, int32_t column, const std::string& text) = 0;
    virtual bool Checked(int32_t index) const = 0;
    virtual void SetChecked(int32_t index, bool checked) = 0;
    virtual void RemoveItem(int32_t index) = 0;
    virtual void Clear() = 0;
    // The selected entry, or -1.
    virtual int32_t SelectedIndex() const = 0;
    // Width of the list in pixels, and of one column.
    virtual int32_t Width() const = 0;
    virtual void SetColumnWidth(int32_t column, int32_t width) = 0;
};

}  // namespace velmora::config
