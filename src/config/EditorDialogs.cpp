#include "config/EditorDialogs.h"

#include "config/ConfigTexts.h"
#include "shared/AutomationError.h"
#include "shared/Conversions.h"
#include "shared/StringUtil.h"

namespace velmora::config {
namespace {

void ShowPlain(Messages& messages, std::string_view text) {
    messages.Show(std::string(text), std::string(texts::kMessageCaption), MessageIcon::None);
}

}  // namespace

// ---- frmAddUrl ----

void AddUrlDialog::Load(Controls controls, DialogView& view) {
    controls_.emplace(controls);
    view_ = &view;
    controls_->txtURL.SetText(std::string(texts::kHttpPrefix));
}

void AddUrlDialog::Form_FirstResize() {
    const int32_t length = static_cast<int32_t>(controls_->txtURL.Text().size());
    controls_->txtURL.Select(length, 0);
    controls_->txtURL.SetFocus();
}

void AddUrlDialog::cmdOK_Click() {
    TextBox& box = controls_->txtURL;
    const std::string text = box.Text();
    if (text.empty()) {
        messages_.Show(std::string(texts::kEmptyUrl), std::string(texts::kMessageCaption),
                       MessageIcon::Information);
        box.SetFocus();
        return;
    }
    for (int32_t i = 0; i < list_.Count(); ++i) {
        if (!EqualsNoCase(list_.Item(i), text)) continue;
        messages_.Show(std::string(texts::kDuplicateUrl), std::string(texts::kMessageCaption),
                       MessageIcon::Information);
        box.SetFocus();
        const bool hasPrefix = text.find(texts::kHttpPrefix) != std::string::npos;
        const int32_t start = hasPrefix ? 7 : 0;
        box.Select(start, static_cast<int32_t>(text.size()) - start);
        return;
    }
    list_.AddItem(text);
    view_->Unload();
}

void AddUrlDialog::cmdCancel_Click() {
    view_->Unload();
}

// ---- frmAddBannerSize ----

void AddBannerSizeDialog::Load(Controls controls, DialogView& view) {
    controls_.emplace(controls);
    view_ = &view;
    controls_->txtHeight.SetText("");
    controls_->txtWidth.SetText("");
}

void AddBannerSizeDialog::txtHeight_Change() {
    TextBox& box = controls_->txtHeight;
    const std::string text = box.Text();
    // Emptying an empty box would only raise the change again.
    if (!text.empty() && !IsNumber(text)) box.SetText("");
}

void AddBannerSizeDialog::txtWidth_KeyUp() {
    TextBox& box = controls_->txtWidth;
    const std::string text = box.Text();
    if (!text.empty() && !IsNumber(text)) box.SetText("");
}

void AddBannerSizeDialog::Refuse(std::string_view text, TextBox& box) {
    ShowPlain(messages_, text);
    box.SetFocus();
}

namespace {

// Sizes are whole pixels from 1 to 999, as the messages say.
bool InSizeRange(double value) {
    return value >= 1 && value <= 999 && value == static_cast<int32_t>(value);
}

}  // namespace

void AddBannerSizeDialog::cmdOK_Click() {
    TextBox& height = controls_->txtHeight;
    TextBox& width = controls_->txtWidth;
    const auto heightValue = ParseNumber(height.Text());
    const auto widthValue = ParseNumber(width.Text());
    if (!heightValue) return Refuse(texts::kHeightNotNumber, height);
    if (!widthValue) return Refuse(texts::kWidthNotNumber, width);
    if (!InSizeRange(*heightValue)) return Refuse(texts::kHeightRange, height);
    if (!InSizeRange(*widthValue)) return Refuse(texts::kWidthRange, width);
    AddBannerSizer();
    view_->Unload();
}

void AddBannerSizeDialog::cmdCancel_Click() {
    view_->Unload();
}

void AddBannerSizeDialog::AddBannerSizer() {
    const int32_t item = list_.AddItem(std::string(texts::kUserBannerPrefix) + std::to_string(BannerCount_));
    list_.SetChecked(item, true);
    list_.SetSubItem(item, 1, controls_->txtWidth.Text());
    list_.SetSubItem(item, 2, controls_->txtHeight.Text());
}

// ---- frmAddSearch ----

void AddSearchDialog::Load(Controls controls, DialogView& view) {
    controls_.emplace(controls);
    view_ = &view;
    controls_->txtName.SetText(name_);
    controls_->txtURL.SetText(url_);
}

void AddSearchDialog::cmdOK_Click() {
    if (controls_->txtURL.Text().empty()) {
        ShowPlain(messages_, texts::kNeedUrl);
        controls_->txtURL.SetFocus();
        return;
    }
    if (controls_->txtName.Text().empty()) {
        ShowPlain(messages_, texts::kNeedName);
        controls_->txtName.SetFocus();
        return;
    }
    // A hidden index that is not a number counts as adding.
    const auto index = ParseNumber(txtIndex_);
    if (index && *index != 0) {
        ModSearcher();
    } else {
        AddSearcher();
    }
    view_->Unload();
}

void AddSearchDialog::cmdCancel_Click() {
    view_->Unload();
}

void AddSearchDialog::ModSearcher() {
    const int32_t item = ToLong(SettingValue(txtIndex_)) - 1;
    if (item < 0 || item >= list_.Count()) return;
    list_.SetText(item, controls_->txtName.Text());
    list_.SetSubItem(item, 1, controls_->txtURL.Text());
}

void AddSearchDialog::AddSearcher() {
    const int32_t item = list_.AddItem(controls_->txtName.Text());
    list_.SetChecked(item, true);
    list_.SetSubItem(item, 1, controls_->txtURL.Text());
}

}  // namespace velmora::config
