// The document as the toolbar's banner scan reads it, by name: all, length, item, tagName, width,
// height, style.visibility; and what the page area draws afterwards.
#include "BrowserFixture.h"

namespace velmora::browser::test {

namespace {

// Fixture for tests that read the document through late-bound names only, the same way the banner
// scan reads it.
class DocumentTest : public BrowserTest {
  protected:
    // Reads the document from the window's browser object, then its "all" property by name, so the
    // collection is obtained the way a script would obtain it.
    ComPtr<IDispatch> All(BrowserWindow& window) {
        ComPtr<IDispatch> document;
        window.Browser()->get_Document(&document);
        return ObjectProperty(document.Get(), L"all");
    }

    // Gives -1 when the read fails or when the length is not a VT_I4. A count given as text
    // therefore never matches the number of views.
    static long Length(IDispatch* all) {
        VARIANT value;
        if (FAILED(GetProperty(all, L"length", value))) return -1;
        const long length = V_VT(&value) == VT_I4 ? V_I4(&value) : -1;
        VariantClear(&value);
        return length;
    }

    // The index of the first element with this tag and attribute text, or -1.
    static long Find(const std::vector<ElementView>& views, const std::wstring& tag,
                     const std::wstring& width) {
        // Tests use the position returned here directly as an index into "all", so Elements() and
        // "all" must list elements in the same order.
        for (size_t i = 0; i < views.size(); ++i) {
            // Width is compared as attribute text, so "468" and "100%" tell the two tables apart,
            // and L"" picks an element with no width attribute.
            if (views[i].tagName == tag && views[i].width == width) return static_cast<long>(i);
        }
        return -1;
    }
};

TEST_F(DocumentTest, ElementsAnswerTheirSizesAsNumbersOrAsAttributeText) {
    BrowserWindow* window = Open(L"banners.htm");
    ASSERT_NE(window, nullptr);
    ComPtr<IDispatch> all = All(*window);
    ASSERT_NE(all, nullptr);
    const std::vector<ElementView> views = window->Elements();
    // Equal counts are what allow a position in views to serve as an item index in "all".
    EXPECT_EQ(Length(all.Get()), static_cast<long>(views.size()));

    // The type is checked for width and height together, and TextOf must give the same text
    // whether the value is a number or a string.
    struct Case {
        std::wstring tag, width;  // finds the element
        VARTYPE type;             // of width and height
        std::wstring height;
    };
    // An IMG answers with numbers (VT_I4). TABLE and IFRAME answer with attribute text (VT_BSTR),
    // which is how "100%" survives as "100%".
    const Case cases[] = {
        {L"IMG", L"468", VT_I4, L"60"},
        {L"TABLE", L"468", VT_BSTR, L"60"},
        {L"TABLE", L"100%", VT_BSTR, L"60"},
        {L"IFRAME", L"468", VT_BSTR, L"60"},
    };
    for (const Case& c : cases) {
        // Labels each failure with the case it belongs to, for example "TABLE 100%".
        SCOPED_TRACE(c.tag + L" " + c.width);
        const long index = Find(views, c.tag, c.width);
        ASSERT_GE(index, 0);
        ComPtr<IDispatch> element = Item(all.Get(), index);
        ASSERT_NE(element, nullptr);
        // One VARIANT is reused for three reads. Each VariantClear frees the returned string
        // before the next read overwrites it.
        VARIANT value;
        ASSERT_EQ(GetProperty(element.Get(), L"tagName", value), S_OK);
        EXPECT_EQ(TextOf(value), c.tag);
        VariantClear(&value);
        ASSERT_EQ(GetProperty(element.Get(), L"width", value), S_OK);
        EXPECT_EQ(V_VT(&value), c.type);
        EXPECT_EQ(TextOf(value), c.width);
        VariantClear(&value);
        ASSERT_EQ(GetProperty(element.Get(), L"height", value), S_OK);
        EXPECT_EQ(V_VT(&value), c.type);
        EXPECT_EQ(TextOf(value), c.height);
        VariantClear(&value);
    }

    // Elements of other kinds have no size at all, and an index past the end gives nothing.
    const long div = Find(views, L"DIV", L"");
    ASSERT_GE(div, 0);
    VARIANT value;
    // A DIV has no width name at all, so the lookup fails with DISP_E_UNKNOWNNAME instead of
    // returning an empty value.
    EXPECT_EQ(GetProperty(Item(all.Get(), div).Get(), L"width", value), DISP_E_UNKNOWNNAME);
    // An index equal to the length is one past the last element. With 10 elements, Item(all, 10)
    // is null.
    EXPECT_EQ(Item(all.Get(), Length(all.Get())), nullptr);
}

TEST_F(DocumentTest, AHiddenElementKeepsItsRoomAndIsNotDrawn) {
    BrowserWindow* window = Open(L"banners.htm");
    ASSERT_NE(window, nullptr);
    ComPtr<IDispatch> all = All(*window);
    const std::vector<ElementView> before = window->Elements();
    const long image = Find(before, L"IMG", L"468");
    const long table = Find(before, L"TABLE", L"468");
    ASSERT_GE(image, 0);
    ASSERT_GE(table, 0);
    // Both targets must be drawn beforehand, or the later EXPECT_FALSE would prove nothing.
    EXPECT_TRUE(before[image].drawn);
    EXPECT_TRUE(before[table].drawn);

    // This one BSTR is written to both styles and freed once, after the loop.
    VARIANT hidden;
    VariantInit(&hidden);
    V_VT(&hidden) = VT_BSTR;
    V_BSTR(&hidden) = SysAllocString(L"hidden");
    for (long index : {image, table}) {
        ComPtr<IDispatch> style = ObjectProperty(Item(all.Get(), index).Get(), L"style");
        ASSERT_NE(style, nullptr);
        ASSERT_EQ(PutProperty(style.Get(), L"visibility", hidden), S_OK);
        VARIANT value;
        ASSERT_EQ(GetProperty(style.Get(), L"visibility", value), S_OK);
        EXPECT_EQ(TextOf(value), L"hidden");
        VariantClear(&value);
    }
    VariantClear(&hidden);

    // The views are read again so they reflect the style writes.
    const std::vector<ElementView> after = window->Elements();
    for (long index : {image, table}) {
        EXPECT_FALSE(after[index].drawn);
        EXPECT_EQ(after[index].visibility, L"hidden");
        // Visibility "hidden" removes the drawing but keeps the layout box exactly the same.
        EXPECT_TRUE(EqualRect(&after[index].box, &before[index].box)) << "keeps its room";
    }
    // The 100% table was never touched and stays drawn, so only the styled elements changed.
    EXPECT_TRUE(after[Find(after, L"TABLE", L"100%")].drawn);
}

TEST_F(DocumentTest, AnInlineFrameSetToNoWidthKeepsItsHeight) {
    BrowserWindow* window = Open(L"banners.htm");
    ASSERT_NE(window, nullptr);
    const long index = Find(window->Elements(), L"IFRAME", L"468");
    ASSERT_GE(index, 0);
    ComPtr<IDispatch> frame = Item(All(*window).Get(), index);
    VARIANT zero;
    VariantInit(&zero);
    V_VT(&zero) = VT_I4;
    V_I4(&zero) = 0;
    // A VT_I4 zero written to an IFRAME's width reads back as text "0", the same text form the
    // first test expects from IFRAME sizes.
    ASSERT_EQ(PutProperty(frame.Get(), L"width", zero), S_OK);
    VARIANT value;
    ASSERT_EQ(GetProperty(frame.Get(), L"width", value), S_OK);
    EXPECT_EQ(TextOf(value), L"0");
    VariantClear(&value);
    const ElementView view = window->Elements()[index];
    EXPECT_EQ(view.width, L"0");
    EXPECT_EQ(view.height, L"60");
    // The box takes the zero width but keeps its 60 height, and a box with no width is not drawn.
    EXPECT_EQ(view.box.right - view.box.left, 0);
    EXPECT_EQ(view.box.bottom - view.box.top, 60);
    EXPECT_FALSE(view.drawn);
}

TEST_F(DocumentTest, TheLargePageHasFourHundredElements) {
    BrowserWindow* window = Open(L"many.htm");
    ASSERT_NE(window, nullptr);
    ComPtr<IDispatch> all = All(*window);
    // The page has exactly 400 elements, so valid indexes run from 0 to 399. Index 0 is the root
    // HTML element, and index 399 is the last element, a SPAN.
    ASSERT_EQ(Length(all.Get()), 400);
    VARIANT value;
    ASSERT_EQ(GetProperty(Item(all.Get(), 0).Get(), L"tagName", value), S_OK);
    EXPECT_EQ(TextOf(value), L"HTML");
    VariantClear(&value);
    ASSERT_EQ(GetProperty(Item(all.Get(), 399).Get(), L"tagName", value), S_OK);
    EXPECT_EQ(TextOf(value), L"SPAN");
    VariantClear(&value);
}

}  // namespace

}  // namespace velmora::browser::test
