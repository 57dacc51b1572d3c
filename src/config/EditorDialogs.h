#pragma once
// The three modal editors of the settings window's lists: excluded sites, banner sizes, search engines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/ConfigPorts.h"
#include "config/Controls.h"

namespace velmora::config {

// Port: the dialog window of one editor.
class DialogView {
  public:
    virtual ~DialogView() = default;
    // Ends the modal dialog once the current handler returns.
    virtual void Unload() = 0;
};

// frmAddUrl: adds a site to the exclusion list.
class AddUrlDialog {
  public:
    struct Controls {
        TextBox& txtURL;
    };

    AddUrlDialog(ListBox& lstRef, Messages& messages) : list_(lstRef), messages_(messages) {}

    void Load(Controls controls, DialogView& view);
    void Form_FirstResize();
    void cmdOK_Click();
    void cmdCancel_Click();

  private:
    ListBox& list_;
    Messages& messages_;
    DialogView* view_ = nullptr;
    std::optional<Controls> controls_;
};

// frmAddBannerSize: appends a user banner size.
class AddBannerSizeDialog {
  public:
    struct Controls {
        TextBox& txtHeight;
        TextBox& txtWidth;
    };

    AddBannerSizeDialog(ListView& lstRef, int16_t nBanCnt, Messages& messages)
        : list_(lstRef), BannerCount_(nBanCnt), messages_(messages) {}

    void Load(Controls controls, DialogView& view);
    void txtHeight_Change();
    void txtWidth_KeyUp();
    void cmdOK_Click();
    void cmdCancel_Click();
    void AddBannerSizer();

  private:
    void Refuse(std::string_view text, TextBox& box);

    ListView& list_;
    int16_t BannerCount_;
    Messages& messages_;
    DialogView* view_ = nullptr;
    std::optional<Controls> controls_;
};

// frmAddSearch: adds a search engine, or edits the one numbered SearchIndex.
class AddSearchDialog {
  public:
    struct Controls {
        TextBox& txtName;
        TextBox& txtURL;
    };

    AddSearchDialog(ListView& lstRef, Messages& messages) : list_(lstRef), messages_(messages) {}

    // The write-only properties, set before the dialog is shown.
    void SearchName(const std::string& sName) { name_ = sName; }
    void SearchURL(const std::string& sURL) { url_ = sURL; }
    void SearchIndex(const std::string& sIndex) { txtIndex_ = sIndex; }

    void Load(Controls controls, DialogView& view);
    void cmdOK_Click();
    void cmdCancel_Click();
    void ModSearcher();
    void AddSearcher();

  private:
    ListView& list_;
    Messages& messages_;
    DialogView* view_ = nullptr;
    std::optional<Controls> controls_;
    std::string name_;
    std::string url_ = "http://";
    std::string txtIndex_ = "0";  // the hidden index box
};

}  // namespace velmora::config
