// The three editors and the list buttons of the "Exclude ", "Banners " and "Search" tabs.
#include <gtest/gtest.h>

#include "fakes/ConfigFakes.h"

namespace velmora::config {
namespace {

using fakes::ConfigFixture;
using fakes::FakeDialogHost;
const std::string kCaption = "Velmora Configuration Manager";

class Editors : public ::testing::Test {
  protected:
    ConfigFixture f;
    void SetUp() override { f.Create(); }
    std::vector<std::string> BannerNames() {
        std::vector<std::string> names;
        for (const auto& row : f.controls.lvwBanners.rows) names.push_back(row.text);
        return names;
    }
};

// ---- frmAddUrl ----

TEST_F(Editors, AddUrlStartsWithSchemeAndCaretAtTheEnd) {
    f.dialogs.onUrl = [](AddUrlDialog&, FakeDialogHost::UrlControls& c) {
        EXPECT_EQ(c.txtURL.selection, std::make_pair(7, 0));
        EXPECT_GT(c.txtURL.focused, 0);
    };
    f.window->cmdAddURL_Click();
    EXPECT_EQ(f.dialogs.initialTexts, std::vector<std::string>{"http://"});
}

TEST_F(Editors, AddUrlMessagesAndResults) {
    f.controls.lstExclude.items = {"http://Ads.Example.com"};
    f.dialogs.onUrl = [&](AddUrlDialog& d, FakeDialogHost::UrlControls& c) {
        c.txtURL.text = "";
        d.cmdOK_Click();
        EXPECT_FALSE(f.dialogs.unloaded);
        c.txtURL.text = "http://ads.example.COM";
        d.cmdOK_Click();
        EXPECT_EQ(c.txtURL.selection, std::make_pair(7, 15));
        c.txtURL.text = "HTTP://ADS.EXAMPLE.COM";  // the scheme only in capitals: everything selected
        d.cmdOK_Click();
        EXPECT_EQ(c.txtURL.selection, std::make_pair(0, 22));
        EXPECT_FALSE(f.dialogs.unloaded);
        c.txtURL.text = " http://New.example ";
        d.cmdOK_Click();
        EXPECT_TRUE(f.dialogs.unloaded);
    };
    f.window->cmdAddURL_Click();
    EXPECT_EQ(
        f.messages.Texts(),
        (std::vector<std::string>{"Please enter the web site address to exclude.",
                                  "The URL you entered already exists in the list, please enter another",
                                  "The URL you entered already exists in the list, please enter another"}));
    for (const auto& shown : f.messages.shown) {
        EXPECT_EQ(shown.caption, kCaption);
        EXPECT_EQ(shown.icon, MessageIcon::Information);
    }
    EXPECT_EQ(f.controls.lstExclude.items,
              (std::vector<std::string>{"http://Ads.Example.com", " http://New.example "}));
    EXPECT_TRUE(f.controls.cmdApply.enabled);
}

TEST_F(Editors, CancelAddsNothingButEnablesApply) {
    f.dialogs.onUrl = [](AddUrlDialog& d, FakeDialogHost::UrlControls& c) {
        c.txtURL.text = "http://typed";
        d.cmdCancel_Click();
    };
    f.window->cmdAddURL_Click();
    EXPECT_TRUE(f.controls.lstExclude.items.empty());
    EXPECT_TRUE(f.controls.cmdApply.enabled);
}

TEST_F(Editors, RemoveUrlSelectsTheEntryBefore) {
    auto& list = f.controls.lstExclude;
    list.items = {"a", "b", "c", "d", "e"};
    list.listIndex = 2;
    f.window->cmdRemoveURL_Click();
    EXPECT_EQ(list.items, (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_EQ(list.listIndex, 1);
    EXPECT_TRUE(f.controls.cmdApply.enabled);
    list.listIndex = 0;
    f.window->cmdRemoveURL_Click();
    EXPECT_EQ(list.listIndex, 0);
    EXPECT_EQ(list.items.front(), "b");
    list.items = {"only"};
    list.listIndex = 0;
    f.window->cmdRemoveURL_Click();
    EXPECT_TRUE(list.items.empty());
    EXPECT_FALSE(f.controls.cmdRemoveURL.enabled);
}

TEST_F(Editors, RemoveUrlWithNothingSelected) {
    f.controls.lstExclude.items = {"a"};
    f.window->cmdRemoveURL_Click();
    EXPECT_EQ(f.controls.lstExclude.items.size(), 1u);
    EXPECT_TRUE(f.controls.cmdRemoveURL.enabled);
    EXPECT_FALSE(f.controls.cmdApply.enabled);
    f.controls.lstExclude.items.clear();
    f.window->cmdRemoveURL_Click();
    EXPECT_FALSE(f.controls.cmdRemoveURL.enabled);
    f.controls.lstExclude.items = {"a"};
    f.controls.lstExclude.listIndex = 0;
    f.window->lstExclude_Click();
    EXPECT_TRUE(f.controls.cmdRemoveURL.enabled);
}

// ---- frmAddBannerSize ----

TEST_F(Editors, BannerBoxesEmptyThemselvesOnNonNumbers) {
    f.dialogs.onBanner = [](AddBannerSizeDialog& d, FakeDialogHost::BannerControls& c) {
        c.txtHeight.text = "6a";
        d.txtHeight_Change();
        EXPECT_EQ(c.txtHeight.text, "");
        c.txtHeight.text = " 60";
        d.txtHeight_Change();
        EXPECT_EQ(c.txtHeight.text, " 60");
        c.txtWidth.text = "x";
        d.txtWidth_KeyUp();
        EXPECT_EQ(c.txtWidth.text, "");
    };
    f.window->cmdAddSize_Click();
    EXPECT_EQ(f.dialogs.initialTexts, (std::vector<std::string>{"", ""}));
}

TEST_F(Editors, BannerMessagesInTheirOrder) {
    struct Case {
        std::string height, width, message;
    };
    const Case cases[] = {
        {"", "", "Height must be a number."},
        {"60", "", "Width must be a number."},
        {"0", "250", "Height must be a number between 1 and 999."},
        {"60", "0", "Width must be a number between 1 and 999."},
        {"-5", "10", "Height must be a number between 1 and 999."},
        {"60", "1000", "Width must be a number between 1 and 999."},
        {"60.5", "10", "Height must be a number between 1 and 999."},
    };
    for (const Case& c : cases) {
        ConfigFixture g;
        g.Create();
        g.dialogs.onBanner = [&](AddBannerSizeDialog& d, FakeDialogHost::BannerControls& controls) {
            controls.txtHeight.text = c.height;
            controls.txtWidth.text = c.width;
            d.cmdOK_Click();
            EXPECT_FALSE(g.dialogs.unloaded);
            EXPECT_EQ(controls.txtHeight.text, c.height);
        };
        g.window->cmdAddSize_Click();
        ASSERT_EQ(g.messages.shown.size(), 1u) << c.height << "/" << c.width;
        EXPECT_EQ(g.messages.shown[0].text, c.message);
        EXPECT_EQ(g.messages.shown[0].icon, MessageIcon::None);
        EXPECT_EQ(g.messages.shown[0].caption, kCaption);
        EXPECT_EQ(g.controls.lvwBanners.rows.size(), 4u);
    }
}

TEST_F(Editors, AddedSizesAreNumberedAfterTheStandardOnes) {
    auto add = [&](const std::string& width, const std::string& height) {
        f.dialogs.onBanner = [=](AddBannerSizeDialog& d, FakeDialogHost::BannerControls& c) {
            c.txtWidth.text = width;
            c.txtHeight.text = height;
            d.cmdOK_Click();
        };
        f.window->cmdAddSize_Click();
    };
    add("728", "90");
    const auto& row = f.controls.lvwBanners.rows.back();
    EXPECT_EQ(row.text, "User Banner 0");
    EXPECT_EQ(row.sub1, "728");
    EXPECT_EQ(row.sub2, "90");
    EXPECT_TRUE(row.checked);
    EXPECT_TRUE(f.controls.cmdApply.enabled);
    add("120", "600");
    EXPECT_EQ(f.controls.lvwBanners.rows.back().text, "User Banner 1");
}

TEST_F(Editors, StandardSizesCannotBeRemoved) {
    f.controls.lvwBanners.selectedIndex = 0;
    f.window->cmdRemoveSize_Click();
    EXPECT_EQ(f.messages.Texts(), std::vector<std::string>{"This default setting cannot be deleted."});
    EXPECT_EQ(f.messages.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(f.controls.lvwBanners.rows.size(), 4u);
    EXPECT_FALSE(f.controls.cmdApply.enabled);
    f.controls.lvwBanners.AddItem("User Banner 0");
    f.controls.lvwBanners.selectedIndex = 4;
    f.window->cmdRemoveSize_Click();
    EXPECT_EQ(f.controls.lvwBanners.rows.size(), 4u);
    EXPECT_TRUE(f.controls.cmdApply.enabled);
    f.controls.lvwBanners.selectedIndex = -1;
    f.window->cmdRemoveSize_Click();
    EXPECT_EQ(f.messages.shown.size(), 1u);
}

// ---- frmAddSearch ----

TEST_F(Editors, AddSearchMessagesThenAppendsTicked) {
    f.dialogs.onSearch = [&](AddSearchDialog& d, FakeDialogHost::SearchControls& c) {
        c.txtURL.text = "";
        d.cmdOK_Click();
        c.txtURL.text = "http://";
        d.cmdOK_Click();
        EXPECT_FALSE(f.dialogs.unloaded);
        c.txtName.text = "Mine";
        d.cmdOK_Click();
        EXPECT_TRUE(f.dialogs.unloaded);
    };
    f.window->cmdAddSearch_Click();
    EXPECT_EQ(f.dialogs.initialTexts, (std::vector<std::string>{"", "http://"}));
    EXPECT_EQ(f.messages.Texts(), (std::vector<std::string>{"You need an URL.", "You need a Name."}));
    const auto& row = f.controls.lvwSearchURLs.rows.back();
    EXPECT_EQ(row.text, "Mine");
    EXPECT_EQ(row.sub1, "http://");
    EXPECT_TRUE(row.checked);
    EXPECT_EQ(f.controls.lvwSearchURLs.rows.size(), 7u);
}

TEST_F(Editors, EditChangesTheEntryInPlace) {
    f.controls.lvwSearchURLs.rows[2].checked = false;
    f.controls.lvwSearchURLs.selectedIndex = 2;
    f.dialogs.onSearch = [](AddSearchDialog& d, FakeDialogHost::SearchControls& c) {
        c.txtName.text = "Bing";
        c.txtURL.text = "http://www.bing.com/search?q=";
        d.cmdOK_Click();
    };
    f.window->cmdEditSearch_Click();
    EXPECT_EQ(
        f.dialogs.initialTexts,
        (std::vector<std::string>{"MSN", "http://search.msn.com/results.asp?RS=CHECKED&FORM=MSNH&v=1&q="}));
    const auto& row = f.controls.lvwSearchURLs.rows[2];
    EXPECT_EQ(row.text, "Bing");
    EXPECT_EQ(row.sub1, "http://www.bing.com/search?q=");
    EXPECT_FALSE(row.checked);
    EXPECT_EQ(f.controls.lvwSearchURLs.rows.size(), 6u);
}

TEST_F(Editors, EditWithoutSelectionOpensNothingCancelStillEnablesApply) {
    f.window->cmdEditSearch_Click();
    EXPECT_EQ(f.dialogs.shown, 0);
    EXPECT_FALSE(f.controls.cmdApply.enabled);
    f.controls.lvwSearchURLs.selectedIndex = 0;
    f.dialogs.onSearch = [](AddSearchDialog& d, FakeDialogHost::SearchControls& c) {
        c.txtName.text = "changed";
        d.cmdCancel_Click();
    };
    f.window->cmdEditSearch_Click();
    EXPECT_EQ(f.controls.lvwSearchURLs.rows[0].text, "Yahoo");
    EXPECT_TRUE(f.controls.cmdApply.enabled);
}

TEST_F(Editors, EveryEngineCanBeRemoved) {
    for (int i = 0; i < 6; ++i) {
        f.controls.lvwSearchURLs.selectedIndex = 0;
        f.window->cmdRemoveSearch_Click();
    }
    EXPECT_TRUE(f.controls.lvwSearchURLs.rows.empty());
    f.window->cmdRemoveSearch_Click();  // nothing selected
}

}  // namespace
}  // namespace velmora::config
