/*
 * Tests the banner hider: how the stop switch and the numbered banner sizes are loaded from
 * settings, and how the page is scanned when a document completes. The loaded list is an optional
 * vector of sizes: it is empty when the switch setting is missing, and it is {0,0} when no size is
 * used or the rows are bad. On DocumentComplete, elements whose width and height match a listed
 * size are hidden if they are tables or images; inline frames have their width set to 0 instead.
 * Each test loads first and then completes the document, because the scan uses whatever list was
 * loaded before.
 */
#include <gtest/gtest.h>

#include "fakes/ToolbarFakes.h"

namespace velmora::toolbar {
namespace {

using Sizes = std::vector<BannerSize>;

class BannerHiderTest : public ::testing::Test {
  protected:
    // Reads chkStopAds and the numbered banner rows into the hider; it has to run before Complete
    // for a list to exist.
    void Load() { fx.toolbar.Banners().LoadBanners(); }
    const Sizes& Loaded() { return *fx.toolbar.Banners().Sizes(); }
    // Appends one fake element to the browser's document; width and height may be numbers, text or
    // empty, as DOM attributes can be.
    void Element(std::string tag, DomValue width, DomValue height) {
        fakes::FakeElement element;
        element.tag = std::move(tag);
        element.width = std::move(width);
        element.height = std::move(height);
        fx.browser->elements.push_back(std::move(element));
    }
    // Attaches the fake browser first, because DocumentComplete scans the document of the attached
    // browser.
    void Complete() {
        fx.AttachBrowser();
        fx.toolbar.DocumentComplete();
    }

    fakes::ToolbarFixture fx;
};

TEST_F(BannerHiderTest, MissingSwitchMeansOffAndNoList) {
    fx.AddBanner(1, "468", "60", "True");
    Load();
    EXPECT_FALSE(fx.state.m_stopAds);
    EXPECT_FALSE(fx.toolbar.Banners().Sizes().has_value());
    // Switching on after loading still hides nothing, because no list was ever loaded.
    fx.state.m_stopAds = true;  // switched on from the menu later: still nothing to hide
    Element("IMG", 468.0, 60.0);
    Complete();
    EXPECT_EQ(fx.browser->elements[0].visibility, "");
}

TEST_F(BannerHiderTest, OnlyExactlyTrueSwitchesOn) {
    // Any text other than "True" leaves the switch off, but a list is still loaded once the
    // setting exists.
    for (const char* text : {"true", "1", "TRUE", ""}) {
        fakes::ToolbarFixture f;
        f.SetSetting("chkStopAds", text);
        f.toolbar.Banners().LoadBanners();
        EXPECT_FALSE(f.state.m_stopAds) << text;
        EXPECT_TRUE(f.toolbar.Banners().Sizes().has_value()) << text;
    }
}

TEST_F(BannerHiderTest, LoadingRules) {
    struct Case {
        const char* what;
        std::function<void(fakes::ToolbarFixture&)> rows;
        Sizes expected;
    };
    // Each case starts from a fresh fixture with the switch on. An entry counts only when its Use
    // is exactly "True", and numbering runs on across unused entries. Reading stops at the first
    // missing number. A missing field takes the previous row's text, and a missing height ends
    // loading after that size. A width that is not a number, a value above 16 bits, or a first
    // used entry with no width replaces the whole list with {0,0}.
    const std::vector<Case> cases = {
        {"no size in use", [](auto&) {}, {{0, 0}}},
        {"lower-case true not used; numbering goes on",
         [](auto& f) {
             f.AddBanner(1, "468", "60", "true");
             f.AddBanner(2, "234", "60", "False");
             f.AddBanner(3, "120", "60", "True");
         },
         {{120, 60}}},
        {"sizes after a gap are not read",
         [](auto& f) {
             f.AddBanner(1, "468", "60", "True");
             f.AddBanner(3, "88", "31", "True");
         },
         {{468, 60}}},
        {"a missing width takes the previous text",
         [](auto& f) {
             f.AddBanner(1, "468", "60", "True");
             f.AddBanner(2, "234", "90", "True");
             f.SetText("Software\\Velmora\\Banners", "3Use", "True");
             f.SetText("Software\\Velmora\\Banners", "3Height", "31");
         },
         {{468, 60}, {234, 90}, {234, 31}}},
        {"a missing height ends loading after that size",
         [](auto& f) {
             f.SetText("Software\\Velmora\\Banners", "1Use", "True");
             f.SetText("Software\\Velmora\\Banners", "1Width", "300");
             f.SetText("Software\\Velmora\\Banners", "1Height", "250");
             f.SetText("Software\\Velmora\\Banners", "2Use", "True");
             f.SetText("Software\\Velmora\\Banners", "2Width", "468");
             f.AddBanner(3, "88", "31", "True");
         },
         {{300, 250}, {468, 250}}},
        {"a width that is no number resets the list",
         [](auto& f) {
             f.AddBanner(1, "468", "60", "True");
             f.AddBanner(2, "abc", "60", "True");
         },
         {{0, 0}}},
        {"a size beyond 16 bits resets the list",
         [](auto& f) { f.AddBanner(1, "40000", "60", "True"); },
         {{0, 0}}},
        {"the first size in use without a width resets the list",
         [](auto& f) {
             f.SetText("Software\\Velmora\\Banners", "1Use", "True");
             f.SetText("Software\\Velmora\\Banners", "1Height", "60");
         },
         {{0, 0}}},
    };
    for (const Case& c : cases) {
        fakes::ToolbarFixture f;
        f.SetSetting("chkStopAds", "True");
        c.rows(f);
        f.toolbar.Banners().LoadBanners();
        EXPECT_TRUE(f.state.m_stopAds) << c.what;
        ASSERT_TRUE(f.toolbar.Banners().Sizes().has_value()) << c.what;
        EXPECT_EQ(*f.toolbar.Banners().Sizes(), c.expected) << c.what;
    }
}

TEST(BannerSizeTest, NumberOrTextComparison) {
    struct Case {
        DomValue value;
        int16_t pixels;
        bool same;
    };
    // A number has to equal the pixels exactly. Text matches once surrounding spaces are trimmed,
    // so " 60 " matches but "60px", "100%", empty text and an empty value never do.
    for (const Case& c : {Case{60.0, 60, true}, Case{61.0, 60, false}, Case{std::string("60"), 60, true},
                          Case{std::string(" 60 "), 60, true}, Case{std::string("100%"), 100, false},
                          Case{std::string(""), 0, false}, Case{std::string("60px"), 60, false},
                          Case{DomValue{}, 0, false}}) {
        EXPECT_EQ(BannerHider::SameSize(c.value, c.pixels), c.same);
    }
}

TEST_F(BannerHiderTest, ScanHidesTablesAndImagesAndCollapsesInlineFrames) {
    fx.SetSetting("chkStopAds", "True");
    fx.AddBanner(1, "468", "60", "True");
    Load();
    // Tags match whatever their case, so "table" with text attributes is hidden like "IMG".
    Element("table", std::string("468"), std::string("60"));  // attribute text
    Element("IMG", 468.0, 60.0);
    Element("IFRAME", 468.0, 60.0);
    Element("TABLE", std::string("100%"), std::string("60"));
    Element("DIV", 468.0, 60.0);
    Element("IMG", DomValue{}, 60.0);  // lacks a width
    Element("IMG", 60.0, 468.0);       // width and height the other way round
    Complete();
    const auto& e = fx.browser->elements;
    EXPECT_EQ(e[0].visibility, "hidden");
    EXPECT_EQ(e[1].visibility, "hidden");
    // The matching inline frame stays visible, and only its width is written to 0.
    EXPECT_EQ(e[2].visibility, "");
    EXPECT_EQ(e[2].widthWritten, 0);
    EXPECT_EQ(std::get<double>(e[2].height), 60.0);  // keeps its height
    // Neither a percentage width, a DIV, a missing width nor a swapped width and height matches.
    EXPECT_EQ(e[3].visibility, "");
    EXPECT_EQ(e[4].visibility, "");
    EXPECT_EQ(e[5].visibility, "");
    EXPECT_EQ(e[6].visibility, "");
}

// With the {0,0} list, only elements measuring 0 by 0 are hidden.
TEST_F(BannerHiderTest, NoSizeInUseHidesOnlyZeroByZero) {
    fx.SetSetting("chkStopAds", "True");
    Load();
    Element("IMG", 0.0, 0.0);
    Element("IMG", 468.0, 60.0);
    Complete();
    EXPECT_EQ(fx.browser->elements[0].visibility, "hidden");
    EXPECT_EQ(fx.browser->elements[1].visibility, "");
}

// With 400 elements, indices 0 to 251 and 326 to 399 are scanned, and the 74 elements between them
// are left alone.
TEST_F(BannerHiderTest, LargeDocumentsAreScannedAtTheHeadAndTheTailOnly) {
    fx.SetSetting("chkStopAds", "True");
    fx.AddBanner(1, "468", "60", "True");
    Load();
    for (int i = 0; i < 400; ++i) Element("IMG", 468.0, 60.0);
    Complete();
    for (int i = 0; i < 400; ++i) {
        const bool scanned = i <= 251 || i >= 326;
        EXPECT_EQ(fx.browser->elements[i].visibility == "hidden", scanned) << i;
    }
    // Pending messages are pumped once before the element count is read, so elements added by that
    // pumping are counted.
    EXPECT_EQ(fx.pump.calls, 1);  // pending messages ran once, before the length was taken
}

// At 325 elements no range is skipped, and every element is hidden.
TEST_F(BannerHiderTest, DocumentsUpTo325ElementsAreScannedWhole) {
    fx.SetSetting("chkStopAds", "True");
    Load();
    for (int i = 0; i < 325; ++i) Element("IMG", 0.0, 0.0);
    Complete();
    for (int i = 0; i < 325; ++i) EXPECT_EQ(fx.browser->elements[i].visibility, "hidden") << i;
}

TEST_F(BannerHiderTest, NothingHappensWhenOffOrWhenTheDocumentIsNotReady) {
    fx.SetSetting("chkStopAds", "False");
    Load();
    Element("IMG", 0.0, 0.0);
    Complete();
    // With the switch off, the scan does not read any element.
    EXPECT_FALSE(fx.browser->elements[0].read);
    fx.state.m_stopAds = true;
    // With the switch on but the document not ready, DocumentComplete still hides nothing.
    fx.browser->documentReady = false;
    fx.toolbar.DocumentComplete();
    EXPECT_EQ(fx.browser->elements[0].visibility, "");
}

TEST_F(BannerHiderTest, HideBannersFlipsAndStoresTheSwitch) {
    fx.SetSetting("chkStopAds", "True");
    Load();
    // The banner button's config item flips m_stopAds and writes "False" or "True" back to
    // chkStopAds.
    fx.toolbar.ButtonMenuClick("banner", "config", 1);
    EXPECT_FALSE(fx.state.m_stopAds);
    EXPECT_EQ(fx.Setting("chkStopAds"), "False");
    fx.toolbar.ButtonMenuClick("banner", "config", 1);
    EXPECT_EQ(fx.Setting("chkStopAds"), "True");
}

}  // namespace
}  // namespace velmora::toolbar
