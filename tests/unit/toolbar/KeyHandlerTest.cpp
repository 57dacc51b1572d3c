/*
 * Tests TranslateKey, which sees each keyboard message before the browser and answers kKeyHandled
 * or kKeyNotHandled. Backspace edits the fake field's UTF-8 text directly. Enter searches on
 * key-down. Caret keys are forwarded to the field, and other keys and other messages are left to
 * the browser.
 */
#include <gtest/gtest.h>

#include "fakes/ToolbarFakes.h"

namespace velmora::toolbar {
namespace {

using Texts = std::vector<std::string>;

class KeyHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fx.AddSearchEngine(1, "Alpha", "http://alpha.example/?q=", true);
        fx.toolbar.StartUp();
        fx.AttachBrowser();
        // Clears start-up's status text, so only texts caused by keys are compared.
        fx.browser->statusTexts.clear();
    }
    // Message 0x100 is WM_KEYDOWN, 0x101 WM_KEYUP and 0x102 WM_CHAR. The key code goes in wParam
    // and lParam is 0.
    int32_t Key(uint32_t message, uintptr_t key) { return fx.toolbar.TranslateKey({message, key, 0}, field); }
    void Field(const std::string& text, int32_t start, int32_t end) {
        field.text = text;
        field.selStart = start;
        field.selEnd = end;
    }

    fakes::ToolbarFixture fx;
    fakes::FakeEditField field;
};

TEST_F(KeyHandlerTest, BackspaceEditsTheTextItself) {
    struct Case {
        std::string text;
        int32_t start, end;
        std::string after;
        int32_t caret;
        Texts status;
    };
    // A collapsed caret removes the character before it, and the status then shows that caret's
    // character position before the deletion. For "Zürich" the caret at byte 3 sits after ü, at
    // character 2: both bytes of ü go, the caret moves to byte 1, and the status reads "2". A
    // selected range removes just the range, puts the caret at its start and gives no status. A
    // caret at 0 changes nothing.
    for (const Case& c :
         {Case{"abcdef", 3, 3, "abdef", 2, {"3"}}, Case{"abcdef", 1, 3, "adef", 1, {}},
          Case{"abcdef", 0, 0, "abcdef", 0, {}}, Case{"abc", 3, 3, "ab", 2, {"3"}},
          Case{"ab", 9, 9, "a", 1, {"2"}} /* a caret beyond the text counts from its end */,
          // Places are bytes of the UTF-8 text; a character goes whole and the status counts characters.
          Case{"Zürich", 3, 3, "Zrich", 1, {"2"}}, Case{"例え", 6, 6, "例", 3, {"2"}},
          Case{"a\U00010400b", 5, 5, "ab", 1, {"2"}}, Case{"Жж", 2, 4, "Ж", 2, {}},
          Case{"a\x80", 2, 2, "a", 1, {"2"}} /* a malformed byte goes alone */}) {
        Field(c.text, c.start, c.end);
        fx.browser->statusTexts.clear();
        // Key code 8 is Backspace, and it is always taken by the toolbar.
        EXPECT_EQ(Key(0x100, 8), kKeyHandled);
        EXPECT_EQ(field.text, c.after) << c.text << c.start;
        EXPECT_EQ(field.selStart, c.caret) << c.text << c.start;
        EXPECT_EQ(field.selEnd, c.caret) << c.text << c.start;
        EXPECT_EQ(fx.browser->statusTexts, c.status) << c.text << c.start;
    }
    EXPECT_TRUE(fx.browser->navigations.empty());  // never "go back"
}

TEST_F(KeyHandlerTest, EnterSearchesOnceOnKeyDownAndLeavesTheCharacterToTheBrowser) {
    fx.view.searchText = "x";
    // Key-down searches once. The WM_CHAR is left to the browser, and key-up is taken without
    // searching again, so one navigation results.
    EXPECT_EQ(Key(0x100, 13), kKeyHandled);
    EXPECT_EQ(Key(0x102, 13), kKeyNotHandled);
    EXPECT_EQ(Key(0x101, 13), kKeyHandled);
    EXPECT_EQ(fx.browser->navigations, Texts{"http://alpha.example/?q=x"});
}

TEST_F(KeyHandlerTest, CaretKeysGoToTheFieldAndOthersToTheBrowser) {
    // PageUp, PageDown, End, Home, Left and Right: both their key-down and key-up reach the field
    // in order.
    for (uintptr_t key : {33, 34, 35, 36, 37, 39}) {
        field.forwarded.clear();
        EXPECT_EQ(Key(0x100, key), kKeyHandled) << key;
        EXPECT_EQ(Key(0x101, key), kKeyHandled) << key;
        ASSERT_EQ(field.forwarded.size(), 2u) << key;
        EXPECT_EQ(field.forwarded[0].message, 0x100u);
        EXPECT_EQ(field.forwarded[1].message, 0x101u);
        EXPECT_EQ(field.forwarded[0].wParam, key);
    }
    field.forwarded.clear();
    // Up, Down, "A", Delete and Tab are not the toolbar's to handle, nor is any WM_CHAR or mouse
    // message.
    for (uintptr_t key : {38, 40, 65, 46, 9}) {
        EXPECT_EQ(Key(0x100, key), kKeyNotHandled) << key;
        EXPECT_EQ(Key(0x101, key), kKeyNotHandled) << key;
    }
    EXPECT_EQ(Key(0x102, 'a'), kKeyNotHandled);
    EXPECT_EQ(Key(0x0200, 0), kKeyNotHandled);  // a mouse message
    EXPECT_TRUE(field.forwarded.empty());
}

TEST_F(KeyHandlerTest, BackspaceWithoutABrowserIsStillTaken) {
    // With no browser, Backspace still edits the field and reports nothing.
    fx.toolbar.SetInternetExplorer(nullptr);
    Field("abc", 2, 2);
    EXPECT_EQ(Key(0x100, 8), kKeyHandled);
    EXPECT_EQ(field.text, "ac");
}

}  // namespace
}  // namespace velmora::toolbar
