// Key routing as Internet Explorer does it: while the band has the focus (reported through
// OnFocusChangeIS and confirmed by HasFocusIO), the message loop offers every key to the band's
// TranslateAcceleratorIO first; keys the band leaves go on as usual. Keys of the page never reach it.
#include "BrowserFixture.h"

namespace velmora::browser::test {

namespace {

class KeyTest : public BrowserTest {
  protected:
    void SetUp() override {
        BrowserTest::SetUp();
        window_ = Open(L"index.htm");
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(window_->NavigateAndWait(L"banners.htm"));
        edit_ = FindWindowExW(window_->BandWindow(), nullptr, L"EDIT", nullptr);
        ASSERT_NE(edit_, nullptr);
    }

    static void Post(HWND window, UINT message, WPARAM key) {
        PostMessageW(window, message, key, 1);
        PumpBrowserFor(100);
    }

    static std::vector<std::wstring> KeysOffered() {
        std::vector<std::wstring> keys;
        for (const auto& line : BandLog()) {
            const std::wstring call = line.substr(line.find(L':') + 1);
            if (call.rfind(L"Key", 0) == 0 || call.rfind(L"Char", 0) == 0) keys.push_back(call);
        }
        return keys;
    }

    BrowserWindow* window_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(KeyTest, TheFocusedBandSeesKeysFirstAndWhatItLeavesReachesItsEditField) {
    EXPECT_FALSE(window_->BandHasFocus());
    SetFocus(edit_);
    PumpBrowserFor(50);
    EXPECT_TRUE(window_->BandHasFocus());
    ClearBandLog();

    Post(edit_, WM_CHAR, L'a');
    Post(edit_, WM_CHAR, L'b');
    EXPECT_EQ(WindowText(edit_), L"ab");
    // The band takes Backspace itself: the browser does not go back a page.
    Post(edit_, WM_KEYDOWN, VK_BACK);
    EXPECT_EQ(WindowText(edit_), L"a");
    EXPECT_EQ(window_->Title(), L"Daily News with Banners");
    const std::vector<std::wstring> expected{L"Char(0x61)", L"Char(0x62)", L"KeyDown(0x8)"};
    EXPECT_EQ(KeysOffered(), expected);
}

TEST_F(KeyTest, KeysOfThePageAreNotOfferedAndBackspaceThereGoesBack) {
    SetFocus(edit_);
    PumpBrowserFor(50);
    SetFocus(window_->PageArea());
    PumpBrowserFor(50);
    EXPECT_FALSE(window_->BandHasFocus());
    ClearBandLog();

    Post(window_->PageArea(), WM_KEYDOWN, 'A');
    Post(window_->PageArea(), WM_KEYDOWN, VK_BACK);
    PumpBrowserUntil([&] { return window_->Title() == L"Velmora Demo Home"; }, 3000);
    EXPECT_TRUE(KeysOffered().empty());
    EXPECT_EQ(window_->Title(), L"Velmora Demo Home");
}

TEST_F(KeyTest, EnterInTheAddressLineNavigatesThere) {
    SetWindowTextW(window_->AddressLine(), L"frames.htm");
    SetFocus(window_->AddressLine());
    ClearBandLog();
    Post(window_->AddressLine(), WM_KEYDOWN, VK_RETURN);
    PumpBrowserUntil([&] { return window_->Title() == L"A Page with an Inline Frame"; }, 3000);
    EXPECT_EQ(window_->LocationUrl(), L"http://www.velmora-demo.example/frames.htm");
    EXPECT_TRUE(KeysOffered().empty());
}

}  // namespace

}  // namespace velmora::browser::test
