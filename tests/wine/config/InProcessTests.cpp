// The real settings window, dialogs and tray procedure in this process, with an engine that records calls.
#include "shared/win32/WinInclude.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Automation.h"
#include "ConfigResources.h"
#include "StoreText.h"
#include "WindowDriver.h"
#include "config/ConfigTexts.h"
#include "config/win32/ConfigApplication.h"
#include "shared/AutomationError.h"
#include "shared/Schema.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/TypeLibrary.h"

namespace velmora::configtest {
namespace {

using config::win32::ConfigApplication;
using config::win32::ProcessEnd;
using winetest::PumpFor;
using winetest::PumpUntil;
namespace schema = velmora::schema;

// Copies of the schema key paths as std::string, so the registry calls below can take .c_str() and
// Stored can pass the settings key straight to ReadStoreText.
const std::string kSettings(schema::kSettingsKey);
const std::string kRunKey(schema::kRunKey);

// The engine as the window sees it; the test raises its events.
class RecordingEngine : public config::EngineLink {
  public:
    // The popup the window receives from PopupInstance: each command only records its name on the
    // owning engine, and status and log name are read from the engine's fields at call time, so a
    // test steers what the window sees by changing engine.status or engine.logFile.
    class Popup : public config::EnginePopup {
      public:
        explicit Popup(RecordingEngine& engine) : engine_(engine) {}
        // Clearing engine.events here means that once the window lets go of its popup, the test's
        // events pointer is null instead of still naming the old sink.
        ~Popup() override { engine_.events = nullptr; }
        int32_t CurrentStatus() override { return engine_.status; }
        void StartKiller() override { engine_.Record("StartKiller"); }
        void StopKiller() override { engine_.Record("StopKiller"); }
        void PauseKiller() override { engine_.Record("PauseKiller"); }
        void Reset() override { engine_.Record("Reset"); }
        std::string LogFileName() override { return engine_.logFile; }

      private:
        RecordingEngine& engine_;
    };

    // With unreachable set, this throws error 429 before anything is recorded, which is why the
    // unreachable-engine test expects calls to stay empty. Otherwise it records "PopupInstance
    // <nType>", keeps the sink so tests can raise Killed, Paused and Started, and hands back a new
    // Popup. Open's ConfigInstance(2) thus leaves calls as exactly {"PopupInstance 2"}, as the
    // first-run test checks.
    std::unique_ptr<config::EnginePopup> PopupInstance(WindowHandle, int32_t, int32_t nType,
                                                       config::EngineEvents& sink) override {
        if (unreachable) throw AutomationError(429, "Osprycon", "ActiveX component can't create object");
        Record("PopupInstance " + std::to_string(nType));
        events = &sink;
        return std::make_unique<Popup>(*this);
    }
    // Throws like PopupInstance when unreachable; otherwise records "Release <nType>", which the
    // exit test expects as the last call ("Release 2").
    void Release(WindowHandle, int32_t, int32_t nType) override {
        if (unreachable) throw AutomationError(429, "Osprycon", "ActiveX component can't create object");
        Record("Release " + std::to_string(nType));
    }
    // Appends the name and the time side by side, so calls[i] and times[i] always describe the
    // same call; the menu test measures the command delay from times.back().
    void Record(const std::string& call) {
        calls.push_back(call);
        times.push_back(winetest::NowMs());
    }
    // Exact, case-sensitive match anywhere in the history, so "Reset" is found however many calls
    // came before or after it.
    bool Called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // Makes both PopupInstance and Release throw, so the window never gets a popup.
    bool unreachable = false;
    // Returned by Popup::CurrentStatus on every query.
    int32_t status = 2;
    // The path LogFileName reports; SetUp deletes this file and the log tests write or delete it
    // directly.
    std::string logFile = "C:\\velmora-tests\\TestLog.log";
    std::vector<std::string> calls;
    std::vector<double> times;
    // Null until PopupInstance succeeds, and null again once the popup is destroyed.
    config::EngineEvents* events = nullptr;
};

// Removes the whole settings tree and the run entry under both the current user and the machine,
// so every test starts from a first-run store; return codes are ignored, so keys that are already
// absent are fine.
void ResetStore() {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora");
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKey.c_str(), "Velmora Config Manager");
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kRunKey.c_str(), "Velmora Config Manager");
}

// An absent value comes back as an empty optional, which tests check with EXPECT_FALSE.
std::optional<std::string> Stored(const std::string& name) {
    return winetest::ReadStoreText(kSettings, name);
}

// Truncates and writes each line followed by CRLF in binary mode, so the bytes land unchanged:
// code-page bytes such as \xe9 stay single bytes in the file.
void WriteLog(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) out << line << "\r\n";
}

// Returns one UTF-8 string per list entry in list order; an empty list (or an LB_ERR count of -1)
// runs the loop zero times and gives an empty vector.
std::vector<std::string> ListItems(HWND list) {
    std::vector<std::string> items;
    const auto count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Wide, as Wine's single-byte LB_GETTEXT fails on long entries.
        const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        // One extra slot for the terminator LB_GETTEXT writes after the length characters.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        // Converts exactly length characters, so the terminator never becomes part of the string.
        items.push_back(com::ToUtf8(text.c_str(), static_cast<size_t>(length)));
    }
    return items;
}

// Reads one column (iSubItem) of one row; the zeroed 512-char buffer means a failed read yields ""
// and longer text is cut to fit.
std::string ListViewText(HWND list, int item, int column) {
    char text[512] = {};
    LVITEMA lv{};
    lv.iSubItem = column;
    lv.pszText = text;
    // sizeof works as a character count here only because the buffer is char.
    lv.cchTextMax = sizeof(text);
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
    return text;
}

// A window's client area as it draws itself (WM_PRINTCLIENT) into a 32-bit bitmap filled with `under`
// first; pixels row by row, 0x00RRGGBB.
struct Drawing {
    // Width and height come from the client rectangle; pixels holds width × height entries, or
    // none when the DC or bitmap could not be made.
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Row-major index: pixel (x, y) sits at y × width + x. Callers keep x and y inside the
    // drawing, as the label test asserts before reading.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Fills a top-down 32-bit DIB with under, has the window print its client area and background into
// it, flushes GDI, then copies the pixels and frees the DC and bitmap. Pixels the window leaves
// untouched keep the under colour, which is how MostCommonColour tells the control's own paint
// from what lay beneath.
Drawing DrawClient(HWND window, COLORREF under) {
    RECT client{};
    GetClientRect(window, &client);
    Drawing drawing{client.right, client.bottom, {}};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = drawing.width;
    // A negative height makes row 0 the top row in memory, which At's indexing assumes; a positive
    // one would store rows bottom-up and flip every y.
    info.bmiHeader.biHeight = -drawing.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // On failure the drawing keeps its size but has no pixels; the DC is freed only when it
    // exists.
    if (dc == nullptr || bitmap == nullptr) {
        if (dc != nullptr) DeleteDC(dc);
        return drawing;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH fill = CreateSolidBrush(under);
    FillRect(dc, &client, fill);
    DeleteObject(fill);
    // PRF_ERASEBKGND asks the window to erase its background as well, so the drawing shows the
    // background colour the control chooses, not just its text.
    SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    // Queued GDI drawing must reach the DIB memory before the bits are read, or the copy could
    // miss part of the painting.
    GdiFlush();
    const auto* first = static_cast<const uint32_t*>(bits);
    drawing.pixels.assign(first, first + static_cast<size_t>(drawing.width) * drawing.height);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return drawing;
}

// COLORREF holds 0x00BBGGRR while DIB pixels are 0x00RRGGBB, so red and blue swap places: RGB(1,
// 2, 3), stored as 0x030201, becomes 0x010203.
uint32_t AsPixel(COLORREF colour) {
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// The colour a drawing holds most often, leaving out `except` (what was beneath it).
uint32_t MostCommonColour(const Drawing& drawing, uint32_t except) {
    // Counts colours with the top byte masked off, leaving out every pixel equal to except.
    std::map<uint32_t, size_t> counts;
    for (uint32_t pixel : drawing.pixels) {
        if ((pixel & 0xFFFFFF) != except) ++counts[pixel & 0xFFFFFF];
    }
    // Starting from except means a drawing with nothing but the underlying colour, or no pixels at
    // all, returns except.
    uint32_t best = except;
    size_t most = 0;
    for (const auto& [colour, count] : counts) {
        // Only a strictly larger count replaces best, and the map runs in ascending colour order,
        // so among equal counts the lowest colour value wins.
        if (count > most) best = colour, most = count;
    }
    return best;
}

// SetUp and TearDown both clear the store, so no test sees another's settings; each test calls
// Open itself after arranging the store it needs.
class SettingsWindowWine : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetStore();
        // Deleting the log means a test that writes none sees an empty log tab rather than a
        // leftover.
        DeleteFileA(engine.logFile.c_str());
    }
    void TearDown() override {
        // The dispatch pointer is released before the application that made it is destroyed, so
        // its last reference goes while the application still exists.
        config_.Reset();
        app_.reset();
        ResetStore();
    }
    // The window comes up as ConfigInstance(2) brings it up.
    void Open() {
        // Builds the application from this module and its type library, with the recording engine
        // and end-of-process callbacks that only count calls; the first-run test expects the
        // window from ConfigInstance(2) to start hidden, and ConfigInstance(1) later shows it.
        app_ = std::make_unique<ConfigApplication>(
            GetModuleHandleA(nullptr), com::LoadModuleTypeLibrary(),
            ProcessEnd{[this] { ++endedNow; }, [this] { ++endWhenUnused; }}, &engine);
        config_ = app_->ConfigInstance(2);
        dialog = app_->SettingsHwnd();
        ASSERT_NE(dialog, nullptr);
    }
    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    // Dereferences the manager's window object, so it is only usable after Open.
    config::SettingsWindow& Model() { return *app_->Manager().Window(); }

    // Declared before app_, so it is destroyed after it: the application holds a pointer to this
    // engine.
    RecordingEngine engine;
    std::unique_ptr<ConfigApplication> app_;
    Microsoft::WRL::ComPtr<IDispatch> config_;
    HWND dialog = nullptr;
    int endedNow = 0;
    int endWhenUnused = 0;
};

// A fresh store gives the first-run defaults, six captioned tabs, column widths taken from the
// list width and spin ranges 1–10 and 1–30, with the engine asked only for popup 2 and no message
// box shown.
TEST_F(SettingsWindowWine, FreshStoreShowsTheFirstRunDefaultsHiddenWithApplyDisabled) {
    BoxWatch boxes("Velmora Configuration Manager");
    Open();
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(WindowTextOf(dialog), "Velmora");
    EXPECT_TRUE(IsChecked(dialog, IDC_CHKPLAYSOUND));
    EXPECT_FALSE(IsChecked(dialog, IDC_CHKBEEP));
    EXPECT_EQ(ItemText(dialog, IDC_TXTSPEED), "6");
    EXPECT_EQ(ItemText(dialog, IDC_TXTPAUSE), "5");
    EXPECT_EQ(ItemText(dialog, IDC_CBOPAUSEKEY), "Shift");
    EXPECT_TRUE(IsChecked(dialog, IDC_OPTLOADWITHKILLER));
    EXPECT_FALSE(IsEnabled(dialog, IDC_CMDAPPLY));
    HWND banners = Item(IDC_LVWBANNERS);
    ASSERT_EQ(ListView_GetItemCount(banners), 4);
    EXPECT_EQ(ListViewText(banners, 0, 0), "Full Banner");
    EXPECT_EQ(ListViewText(banners, 3, 1), "88");
    EXPECT_EQ(ListViewText(banners, 3, 2), "31");
    // Only the first banner row is ticked: row i's check state must equal i == 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ListView_GetCheckState(banners, i) != 0, i == 0) << i;
    HWND search = Item(IDC_LVWSEARCHURLS);
    ASSERT_EQ(ListView_GetItemCount(search), 6);
    for (int i = 0; i < 6; ++i) EXPECT_NE(ListView_GetCheckState(search, i), 0u) << i;
    EXPECT_EQ(SendMessageA(Item(IDC_LSTEXCLUDE), LB_GETCOUNT, 0, 0), 0);

    // The tabs with their exact captions, and the columns sized from the list width.
    HWND tab = Item(IDC_TAB);
    ASSERT_EQ(TabCtrl_GetItemCount(tab), 6);
    for (int i = 0; i < 6; ++i) {
        char caption[64] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption;
        item.cchTextMax = sizeof(caption);
        SendMessageA(tab, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::string(caption), config::texts::kTabCaptions[static_cast<size_t>(i)]);
    }
    RECT client{};
    GetClientRect(banners, &client);
    // Both widths are taken from the banner list's width: for a 400-pixel list, 200 for the banner
    // name column and 272 (400 × 0.68, truncated) for the second search column.
    EXPECT_EQ(ListView_GetColumnWidth(banners, 0), client.right / 2);
    EXPECT_EQ(ListView_GetColumnWidth(search, 1), static_cast<int>(client.right * 0.68));
    int low = 0, high = 0;
    // UDM_GETRANGE32 writes the low and high limits through the two pointers.
    SendMessageA(Item(IDC_UDBSPEED), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(1, 10));
    SendMessageA(Item(IDC_UDBPAUSE), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(1, 30));
    EXPECT_EQ(engine.calls, std::vector<std::string>{"PopupInstance 2"});
    EXPECT_TRUE(boxes.Texts().empty());
}

// The stored values are not the shown ones. The speed expectations fit stored = (11 − shown) ×
// 200: 10 gives 200, 9 gives 400 and 6 gives 1000. Pause is shown in seconds and stored in
// milliseconds.
TEST_F(SettingsWindowWine, SpeedAndPauseConvertOnTheRealRegistry) {
    Open();
    SetDlgItemTextA(dialog, IDC_TXTSPEED, "10");
    Click(dialog, IDC_CMDOK);
    EXPECT_EQ(Stored("txtSpeed"), "200");
    winetest::WriteStoreText(kSettings, "txtSpeed", "1500");
    winetest::WriteStoreText(kSettings, "txtPause", "2500");
    // Cancel reloads from the store, so the values written straight into the registry show up:
    // 1500 as speed 6, 2500 as pause 2.5.
    Click(dialog, IDC_CMDCANCEL);
    EXPECT_EQ(ItemText(dialog, IDC_TXTSPEED), "6");
    EXPECT_EQ(ItemText(dialog, IDC_TXTPAUSE), "2.5");
    Click(dialog, IDC_CMDCANCEL);  // loading twice
    // Loading, even twice, is not a change, so Apply stays disabled.
    EXPECT_FALSE(IsEnabled(dialog, IDC_CMDAPPLY));
    Click(dialog, IDC_CMDAPPLY);
    // Writing back converts the shown values: speed 6 gives 1000, and 2.5 seconds gives 2000.
    EXPECT_EQ(Stored("txtSpeed"), "1000");
    EXPECT_EQ(Stored("txtPause"), "2000");  // 2.5 seconds, rounded half to even
}

// Exclude entries are stored under the value names "0", "1" and so on, and saving renumbers them
// from 0 and deletes any higher names left from before.
TEST_F(SettingsWindowWine, ExcludeListRewrittenWithoutLeftovers) {
    for (int i = 0; i < 5; ++i) {
        winetest::WriteStoreText(schema::kExcludeKey, std::to_string(i), "http://site" + std::to_string(i));
    }
    Open();
    HWND list = Item(IDC_LSTEXCLUDE);
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    Click(dialog, IDC_CMDREMOVEURL);
    // Removing the entry at index 2 moves the selection to index 1, the entry before it, so the
    // second Remove takes site1 and leaves site0, site3 and site4, saved as 0, 1 and 2.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    Click(dialog, IDC_CMDREMOVEURL);
    EXPECT_TRUE(IsEnabled(dialog, IDC_CMDAPPLY));
    Click(dialog, IDC_CMDAPPLY);
    EXPECT_EQ(winetest::ReadStoreText(schema::kExcludeKey, "0"), "http://site0");
    EXPECT_EQ(winetest::ReadStoreText(schema::kExcludeKey, "1"), "http://site3");
    EXPECT_EQ(winetest::ReadStoreText(schema::kExcludeKey, "2"), "http://site4");
    EXPECT_FALSE(winetest::ReadStoreText(schema::kExcludeKey, "3"));
    EXPECT_FALSE(winetest::ReadStoreText(schema::kExcludeKey, "4"));
}

// ConfigInstance(1) shows the window. OK saves and hides without resetting the engine, and only
// Apply calls Reset. Cancel throws away the new tick by reloading the stored unticked value, and
// the close box hides the window but neither destroys it nor ends the process.
TEST_F(SettingsWindowWine, OnlyApplyResetsTheEngineCancelReloadsAndCloseBoxHides) {
    Open();
    app_->ConfigInstance(1);
    EXPECT_TRUE(IsWindowVisible(dialog));
    ClickCheck(dialog, IDC_CHKPLAYSOUND, false);
    EXPECT_TRUE(IsEnabled(dialog, IDC_CMDAPPLY));
    Click(dialog, IDC_CMDOK);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(Stored("chkPlaySound"), "0");
    EXPECT_FALSE(engine.Called("Reset"));
    Click(dialog, IDC_CMDAPPLY);
    EXPECT_TRUE(engine.Called("Reset"));

    app_->ConfigInstance(1);
    ClickCheck(dialog, IDC_CHKPLAYSOUND, true);
    Click(dialog, IDC_CMDCANCEL);
    EXPECT_FALSE(IsChecked(dialog, IDC_CHKPLAYSOUND));
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsEnabled(dialog, IDC_CMDAPPLY));  // left as it was

    app_->ConfigInstance(1);
    SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(app_->WindowLoaded());
    EXPECT_EQ(endedNow + endWhenUnused, 0);
}

// The exit command unloads the window asynchronously, so messages are pumped for up to two
// seconds; the Beep tick is never saved (the store keeps "0"), the process is asked once to end
// when unused, and the popup is released with the same type 2 it was created with.
TEST_F(SettingsWindowWine, ExitCommandUnloadsWithoutSaving) {
    Open();
    ClickCheck(dialog, IDC_CHKBEEP, true);
    SendMessageA(dialog, WM_COMMAND, IDM_EXIT, 0);
    PumpUntil([&] { return !app_->WindowLoaded(); }, 2000);
    EXPECT_FALSE(app_->WindowLoaded());
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(endWhenUnused, 1);
    EXPECT_EQ(Stored("chkBeep"), "0");
    EXPECT_EQ(engine.calls.back(), "Release 2");
}

// A stored site is loaded by Cancel. The helper then drives the modal Add dialog that Click opens,
// and the block scope ends the helper before the results are read. PressAndAnswer returns the
// message a press brought up, or "" when the dialog accepted.
TEST_F(SettingsWindowWine, AddUrlDialogMessagesInOrder) {
    Open();
    winetest::WriteStoreText(schema::kExcludeKey, "0", "http://Ads.Example.com");
    Click(dialog, IDC_CMDCANCEL);
    std::vector<std::string> answers;
    std::string initial;
    {
        Helper helper([&] {
            HWND add = WaitForDialog("Add Web Site URL", 5000);
            if (add == nullptr) return;
            initial = ItemText(add, IDC_DLG_TXTURL);
            SetDlgItemTextA(add, IDC_DLG_TXTURL, "");
            answers.push_back(PressAndAnswer(add, IDOK));
            SetDlgItemTextA(add, IDC_DLG_TXTURL, "http://ads.example.COM");
            // Differs from the stored site only in letter case, so it counts as a duplicate, while
            // the list keeps the stored spelling.
            answers.push_back(PressAndAnswer(add, IDOK));
            SetDlgItemTextA(add, IDC_DLG_TXTURL, "http://new.example");
            answers.push_back(PressAndAnswer(add, IDOK));
        });
        Click(dialog, IDC_CMDADDURL);
    }
    EXPECT_EQ(initial, "http://");
    EXPECT_EQ(answers, (std::vector<std::string>{
                           "Please enter the web site address to exclude.",
                           "The URL you entered already exists in the list, please enter another", ""}));
    EXPECT_EQ(ListItems(Item(IDC_LSTEXCLUDE)),
              (std::vector<std::string>{"http://Ads.Example.com", "http://new.example"}));
    EXPECT_TRUE(IsEnabled(dialog, IDC_CMDAPPLY));
}

// Sites beyond the code page (Western European in the prefix): read from the store, typed into the Add
// dialog as a user types (one character message at a time), compared letter-case-blind and written back
// whole.
TEST_F(SettingsWindowWine, ExcludeEditorReadsTypesAndWritesSitesOfEveryScript) {
    // The Japanese site in the store must come back through the list unchanged before any typing
    // starts.
    winetest::WriteStoreText(schema::kExcludeKey, "0", "http://例え.テスト");
    Open();
    EXPECT_EQ(ListItems(Item(IDC_LSTEXCLUDE)), std::vector<std::string>{"http://例え.テスト"});
    const struct Case {
        std::wstring typed;
        std::string answer;
    } cases[] = {
        {L"http://広告.テスト", ""},
        {L"HTTP://例え.テスト", "The URL you entered already exists in the list, please enter another"},
        {L"http://Журнал.рф/\U00010400", ""},
        {L"http://ЖУРНАЛ.РФ/\U00010428",
         "The URL you entered already exists in the list, please enter another"},
        {L"http://zürich.example", ""},
    };
    for (const Case& c : cases) {
        // Stays "<no dialog>" if the helper never finds the Add dialog, so that case fails with a
        // text of its own.
        std::string answer = "<no dialog>";
        {
            Helper helper([&] {
                HWND add = WaitForDialog("Add Web Site URL", 5000);
                if (add == nullptr) return;
                HWND edit = GetDlgItem(add, IDC_DLG_TXTURL);
                SetWindowTextW(edit, L"");
                // Each UTF-16 unit is posted as its own WM_CHAR with repeat count 1, so a
                // character outside the BMP, such as U+10400, arrives as two surrogate messages.
                for (wchar_t ch : c.typed) PostMessageW(edit, WM_CHAR, ch, 1);
                answer = PressAndAnswer(add, IDOK);
                // After a refusal the dialog stays open, so Cancel closes it before the next case
                // opens another.
                if (!answer.empty()) PressAndAnswer(add, IDCANCEL);
            });
            Click(dialog, IDC_CMDADDURL);
        }
        // The Cyrillic and Deseret cases show the letter-case-blind comparison reaching beyond
        // ASCII: U+10428 is the lower-case form of U+10400.
        EXPECT_EQ(answer, c.answer) << com::ToUtf8(c.typed);
    }
    const std::vector<std::string> sites{"http://例え.テスト", "http://広告.テスト", "http://Журнал.рф/𐐀",
                                         "http://zürich.example"};
    // The refused duplicates add nothing, so the list holds the stored site followed by the three
    // accepted ones in typing order.
    EXPECT_EQ(ListItems(Item(IDC_LSTEXCLUDE)), sites);
    Click(dialog, IDC_CMDAPPLY);
    for (size_t i = 0; i < sites.size(); ++i) {
        EXPECT_EQ(winetest::ReadStoreText(schema::kExcludeKey, std::to_string(i)), sites[i]);
    }
}

// Empty fields, then a height of 0, are refused with distinct messages before 90 × 728 is accepted
// as a new, ticked, numbered user row.
TEST_F(SettingsWindowWine, BannerSizeDialogMessagesAndNewSize) {
    Open();
    std::vector<std::string> answers;
    std::string emptiedHeight = "?";
    {
        Helper helper([&] {
            HWND add = WaitForDialog("New Banner Height and Width", 5000);
            if (add == nullptr) return;
            answers.push_back(PressAndAnswer(add, IDOK));
            // Typing a letter into the height field clears it at once rather than waiting for OK.
            SetDlgItemTextA(add, IDC_DLG_TXTHEIGHT, "6x");  // a letter empties the box at once
            emptiedHeight = ItemText(add, IDC_DLG_TXTHEIGHT);
            SetDlgItemTextA(add, IDC_DLG_TXTHEIGHT, "0");
            SetDlgItemTextA(add, IDC_DLG_TXTWIDTH, "250");
            answers.push_back(PressAndAnswer(add, IDOK));
            SetDlgItemTextA(add, IDC_DLG_TXTHEIGHT, "90");
            SetDlgItemTextA(add, IDC_DLG_TXTWIDTH, "728");
            answers.push_back(PressAndAnswer(add, IDOK));
        });
        Click(dialog, IDC_CMDADDSIZE);
    }
    EXPECT_EQ(emptiedHeight, "");
    EXPECT_EQ(answers, (std::vector<std::string>{"Height must be a number.",
                                                 "Height must be a number between 1 and 999.", ""}));
    HWND banners = Item(IDC_LVWBANNERS);
    ASSERT_EQ(ListView_GetItemCount(banners), 5);
    // Column 1 holds the width and column 2 the height, as the default row 3 reads 88 and 31; so
    // 728 and 90 land in that order.
    EXPECT_EQ(ListViewText(banners, 4, 0), "User Banner 0");
    EXPECT_EQ(ListViewText(banners, 4, 1), "728");
    EXPECT_EQ(ListViewText(banners, 4, 2), "90");
    EXPECT_NE(ListView_GetCheckState(banners, 4), 0u);

    // The standard sizes stay.
    ListView_SetItemState(banners, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    std::string refused;
    {
        Helper helper([&] {
            HWND box = WaitForDialog("Velmora Configuration Manager", 5000);
            if (box == nullptr) return;
            // Reads the message box's own text control.
            refused = ItemText(box, 0xFFFF);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        // The first row is one of the four standard sizes, so removing it is refused and the count
        // stays 5.
        Click(dialog, IDC_CMDREMOVESIZE);
    }
    EXPECT_EQ(refused, "This default setting cannot be deleted.");
    EXPECT_EQ(ListView_GetItemCount(banners), 5);
}

TEST_F(SettingsWindowWine, SearchDialogAddsAndEdits) {
    Open();
    std::vector<std::string> answers;
    {
        Helper helper([&] {
            HWND add = WaitForDialog("Add Search Address", 5000);
            if (add == nullptr) return;
            answers.push_back(PressAndAnswer(add, IDOK));  // name empty, address "http://"
            SetDlgItemTextA(add, IDC_DLG_TXTURL, "");
            answers.push_back(PressAndAnswer(add, IDOK));
            SetDlgItemTextA(add, IDC_DLG_TXTURL, "http://");
            SetDlgItemTextA(add, IDC_DLG_TXTNAME, "Mine");
            answers.push_back(PressAndAnswer(add, IDOK));
        });
        Click(dialog, IDC_CMDADDSEARCH);
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"You need a Name.", "You need an URL.", ""}));
    HWND search = Item(IDC_LVWSEARCHURLS);
    ASSERT_EQ(ListView_GetItemCount(search), 7);
    EXPECT_EQ(ListViewText(search, 6, 0), "Mine");

    ListView_SetCheckState(search, 2, FALSE);
    ListView_SetItemState(search, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    std::string shownName;
    {
        Helper helper([&] {
            HWND edit = WaitForDialog("Add Search Address", 5000);
            if (edit == nullptr) return;
            shownName = ItemText(edit, IDC_DLG_TXTNAME);
            SetDlgItemTextA(edit, IDC_DLG_TXTNAME, "Bing");
            PressAndAnswer(edit, IDOK);
        });
        Click(dialog, IDC_CMDEDITSEARCH);
    }
    EXPECT_EQ(shownName, "MSN");
    EXPECT_EQ(ListViewText(search, 2, 0), "Bing");
    EXPECT_EQ(ListView_GetCheckState(search, 2), 0u);
    Click(dialog, IDC_CMDOK);
    // Stored names are numbered from 1: list row 2 is written as "3…", and the new row 6 as
    // "7URL".
    EXPECT_EQ(winetest::ReadStoreText(schema::kSearchKey, "3Name"), "Bing");
    EXPECT_EQ(winetest::ReadStoreText(schema::kSearchKey, "3Use"), "False");
    EXPECT_EQ(winetest::ReadStoreText(schema::kSearchKey, "7URL"), "http://");
}

// The log tab shows at most 25 distinct lines, newest first, and "add to exclude" takes only the
// scheme and host of a line, refusing a site already listed.
TEST_F(SettingsWindowWine, LogTabShowsTheRecentDistinctLinesAndCopiesSites) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back("http://site" + std::to_string(i) + ".example/page");
    WriteLog(engine.logFile, lines);
    Open();
    HWND log = Item(IDC_LSTCLOSEDWND);
    auto items = ListItems(log);
    ASSERT_EQ(items.size(), 25u);
    // Of 30 lines the last 25 are shown newest first: site30 down to site6.
    EXPECT_EQ(items.front(), "http://site30.example/page");
    EXPECT_EQ(items.back(), "http://site6.example/page");

    WriteLog(engine.logFile, {"http://a/x", "http://b/y", "http://a/x", "http://b/y", "http://a/x"});
    Click(dialog, IDC_CMDREFRESHLOG);
    // Repeated lines collapse to one entry, placed by their newest occurrence: the log a, b, a, b,
    // a shows a, then b.
    EXPECT_EQ(ListItems(log), (std::vector<std::string>{"http://a/x", "http://b/y"}));

    SendMessageA(log, LB_SETSEL, TRUE, 0);
    Click(dialog, IDC_CMDADDTO);
    EXPECT_EQ(ListItems(Item(IDC_LSTEXCLUDE)), std::vector<std::string>{"http://a"});
    std::string duplicate;
    {
        Helper helper([&] {
            HWND box = WaitForDialog("Velmora Configuration Manager", 5000);
            if (box == nullptr) return;
            duplicate = ItemText(box, 0xFFFF);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        Click(dialog, IDC_CMDADDTO);
    }
    EXPECT_EQ(duplicate, "This is a duplicate entry and cannot be added.");
    EXPECT_EQ(ListItems(Item(IDC_LSTEXCLUDE)).size(), 1u);
}

// The engine writes an address beyond ASCII as percent-encoded UTF-8; an earlier version wrote it in the
// code page. The tab shows both as they were, and "add to exclude" takes the site in that form.
TEST_F(SettingsWindowWine, LogTabShowsAndExcludesAddressesOfEveryScriptAsTheyWere) {
    // The three lines appear newest first, and each added site keeps the form shown in the tab,
    // with path and query dropped.
    WriteLog(engine.logFile, {"http://caf\xe9.example/old",  // Western European, by an earlier version
                              "http://%D0%B6%D1%83%D1%80.%D1%80%D1%84/%F0%90%90%80",
                              "http://%E4%BE%8B%E3%81%88.%E3%83%86%E3%82%B9%E3%83%88/ad?q=%25E4%BD%A0"});
    Open();
    HWND log = Item(IDC_LSTCLOSEDWND);
    EXPECT_EQ(ListItems(log), (std::vector<std::string>{"http://例え.テスト/ad?q=%E4%BD%A0",
                                                        "http://жур.рф/𐐀", "http://café.example/old"}));
    // Selects all three entries, so one press adds three sites.
    for (int i = 0; i < 3; ++i) SendMessageW(log, LB_SETSEL, TRUE, i);
    Click(dialog, IDC_CMDADDTO);
    const std::vector<std::string> sites{"http://例え.テスト", "http://жур.рф", "http://café.example"};
    EXPECT_EQ(ListItems(Item(IDC_LSTEXCLUDE)), sites);
    Click(dialog, IDC_CMDAPPLY);
    for (size_t i = 0; i < sites.size(); ++i) {
        EXPECT_EQ(winetest::ReadStoreText(schema::kExcludeKey, std::to_string(i)), sites[i]);
    }
}

// Empty lines are dropped, and lines are shown newest first: the code-page line, then the
// 70000-character line cut to 2083 characters. Refreshing after the log was deleted shows an empty
// list and creates the file, with no message box.
TEST_F(SettingsWindowWine, OddLogFilesCauseNoHarm) {
    BoxWatch boxes("Velmora Configuration Manager");
    WriteLog(engine.logFile, {"", std::string(70000, 'x'), "http://caf\xe9.example/\x7f", ""});
    Open();
    const auto items = ListItems(Item(IDC_LSTCLOSEDWND));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], "http://café.example/\x7f");  // a code-page line of an earlier version
    EXPECT_EQ(items[1].size(), 2083u);
    DeleteFileA(engine.logFile.c_str());
    Click(dialog, IDC_CMDREFRESHLOG);
    EXPECT_TRUE(ListItems(Item(IDC_LSTCLOSEDWND)).empty());
    EXPECT_NE(GetFileAttributesA(engine.logFile.c_str()), INVALID_FILE_ATTRIBUTES)
        << "a missing log is created";
    EXPECT_TRUE(boxes.Texts().empty());
}

// Beep and Play Sound untick each other, and the sound file and test buttons are enabled only
// while Play Sound is ticked.
TEST_F(SettingsWindowWine, NoticeCheckBoxesExcludeEachOther) {
    Open();
    ClickCheck(dialog, IDC_CHKBEEP, true);
    EXPECT_FALSE(IsChecked(dialog, IDC_CHKPLAYSOUND));
    EXPECT_FALSE(IsEnabled(dialog, IDC_CMDSOUNDFILE));
    EXPECT_FALSE(IsEnabled(dialog, IDC_CMDTESTSOUND));
    ClickCheck(dialog, IDC_CHKPLAYSOUND, true);
    EXPECT_FALSE(IsChecked(dialog, IDC_CHKBEEP));
    EXPECT_TRUE(IsEnabled(dialog, IDC_CMDSOUNDFILE));
    EXPECT_TRUE(IsEnabled(dialog, IDC_CMDTESTSOUND));
}

// Each label, frame and option must draw in the colour the tab's page shows beneath its centre;
// edit fields keep the window colour.
TEST_F(SettingsWindowWine, LabelsAndBoxesOnEveryPageTakeThePagesBackground) {
    Open();
    HWND tab = Item(IDC_TAB);
    // The dialog's face lies beneath the tab, which draws its page over it (Wine's own theme: white).
    const Drawing page = DrawClient(tab, GetSysColor(COLOR_3DFACE));
    ASSERT_GT(page.width, 0);
    const uint32_t magenta = AsPixel(RGB(255, 0, 255));
    for (int id :
         {IDC_FRAGENERAL,   IDC_OPTSTARTUP, IDC_OPTLOADWITHKILLER, IDC_OPTLOADFROMMENU, IDC_FRANOTICE,
          IDC_CHKPLAYSOUND, IDC_CHKBEEP,    IDC_FRAADVANCED,       IDC_LABEL1,          IDC_LABEL4,
          IDC_LABEL3,       IDC_LABEL2,     IDC_LBLPAUSEKEY,       IDC_LABEL5,          IDC_LABEL6,
          IDC_LABEL7,       IDC_LABEL8,     IDC_LABEL11,           IDC_LBLNAVSITE,      IDC_LBLABOUT}) {
        HWND control = Item(id);
        ASSERT_NE(control, nullptr) << id;
        RECT bounds{};
        GetWindowRect(control, &bounds);
        // The control's centre in screen coordinates, turned into tab client coordinates to index
        // the page drawing.
        POINT middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
        ScreenToClient(tab, &middle);
        // Keeps At within the page drawing, which has no bounds check of its own.
        ASSERT_TRUE(middle.x >= 0 && middle.x < page.width && middle.y >= 0 && middle.y < page.height) << id;
        // The top byte is masked off because MostCommonColour compares only the low 24 bits.
        const uint32_t expected = page.At(middle.x, middle.y) & 0xFFFFFF;
        EXPECT_EQ(MostCommonColour(DrawClient(control, RGB(255, 0, 255)), magenta), expected)
            << "control " << id;
    }
    // Fields keep the field colour.
    EXPECT_EQ(MostCommonColour(DrawClient(Item(IDC_TXTSPEED), RGB(255, 0, 255)), magenta),
              AsPixel(GetSysColor(COLOR_WINDOW)));
}

// The procedure is installed with its predecessor kept in the "OldWndProc" property. The four
// values listed are answered with 0 and leave the window hidden; 0x205 brings up the tray menu,
// and 0x203 shows the window.
TEST_F(SettingsWindowWine, TrayProcedureOpensTheWindowAndTheMenu) {
    Open();
    EXPECT_NE(GetPropA(dialog, "OldWndProc"), nullptr);
    for (LPARAM ignored : {0x200, 0x201, 0x202, 0x204}) {
        EXPECT_EQ(SendMessageA(dialog, 0x401, 1, ignored), 0);
        EXPECT_FALSE(IsWindowVisible(dialog)) << ignored;
    }
    bool menuSeen = false;
    {
        // The helper waits for a visible window of the menu class "#32768" and posts WM_CANCELMODE
        // to end tracking; it also posts it after five seconds, so the SendMessage below returns
        // either way.
        Helper helper([&] {
            const double end = winetest::NowMs() + 5000;
            while (winetest::NowMs() < end) {
                HWND menu = FindWindowA("#32768", nullptr);
                if (menu != nullptr && IsWindowVisible(menu)) {
                    menuSeen = true;
                    PostMessageA(dialog, WM_CANCELMODE, 0, 0);
                    return;
                }
                Sleep(20);
            }
            PostMessageA(dialog, WM_CANCELMODE, 0, 0);
        });
        SendMessageA(dialog, 0x401, 1, 0x205);
    }
    EXPECT_TRUE(menuSeen);
    EXPECT_FALSE(IsWindowVisible(dialog));
    HMENU menu = app_->TrayMenu();
    // The tray menu's default item is Pause, read including disabled items.
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, GMDI_USEDISABLED), static_cast<UINT>(IDM_PAUSEKILLER));
    SendMessageA(dialog, 0x401, 1, 0x203);
    EXPECT_TRUE(IsWindowVisible(dialog));
}

// A Killed event starts the icon animation, which ends within three seconds with the icon still
// added; a sound file that does not exist leaves this unchanged.
TEST_F(SettingsWindowWine, KilledAnimatesForASecondThenRestoresTheIcon) {
    Open();
    ASSERT_NE(engine.events, nullptr);
    config::ShellNotification* icon = Model().ShellIcon();
    engine.events->Killed(0x1234, "http://popup.example/");
    EXPECT_TRUE(icon->Animating());
    EXPECT_TRUE(PumpUntil([&] { return !icon->Animating(); }, 3000));
    EXPECT_TRUE(icon->IconAdded());
    // A sound file that does not exist plays nothing and stops nothing.
    winetest::WriteStoreText(kSettings, "SoundFile", "C:\\nowhere\\missing.wav");
    // Cancel reloads the store, so the missing SoundFile takes effect before the second event.
    Click(dialog, IDC_CMDCANCEL);
    engine.events->Killed(1, "");
    EXPECT_TRUE(PumpUntil([&] { return !icon->Animating(); }, 3000));
}

// Menu commands reach the engine at least 450 ms after the click, not at once. The engine's
// events, not the commands, decide the menu's enabled items: Pause stays enabled after the pause
// command until Paused arrives.
TEST_F(SettingsWindowWine, MenuCommandsReachTheEngineHalfASecondLaterAndTheMenuFollowsItsEvents) {
    Open();
    HMENU menu = app_->TrayMenu();
    auto enabled = [menu](UINT id) {
        return (GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
    };
    EXPECT_TRUE(enabled(IDM_STARTKILLER));
    EXPECT_FALSE(enabled(IDM_STOPKILLER));
    const double clicked = winetest::NowMs();
    SendMessageA(dialog, WM_COMMAND, IDM_STARTKILLER, 0);
    EXPECT_FALSE(engine.Called("StartKiller"));
    ASSERT_TRUE(PumpUntil([&] { return engine.Called("StartKiller"); }, 3000));
    EXPECT_GE(engine.times.back() - clicked, 450.0);
    EXPECT_FALSE(enabled(IDM_STARTKILLER));
    EXPECT_TRUE(enabled(IDM_STOPKILLER) && enabled(IDM_PAUSEKILLER));

    SendMessageA(dialog, WM_COMMAND, IDM_PAUSEKILLER, 0);
    ASSERT_TRUE(PumpUntil([&] { return engine.Called("PauseKiller"); }, 3000));
    EXPECT_TRUE(enabled(IDM_PAUSEKILLER));
    engine.events->Paused();
    EXPECT_TRUE(enabled(IDM_STARTKILLER));
    EXPECT_FALSE(enabled(IDM_STOPKILLER) || enabled(IDM_PAUSEKILLER));
    engine.events->Started();
    EXPECT_FALSE(enabled(IDM_STARTKILLER));
}

TEST_F(SettingsWindowWine, StartupWritesTheRunEntryOnceAndLeavingRemovesIt) {
    winetest::WriteStoreText(kSettings, "First Time", "True");
    winetest::WriteStoreText(kSettings, "Startup", "Manual");
    // A machine-wide entry is put in place first, so that switching back to manual can be shown to
    // remove it.
    HKEY machine = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &machine, nullptr),
              ERROR_SUCCESS);
    // 4 bytes: the three letters and the terminator.
    RegSetValueExA(machine, "Velmora Config Manager", 0, REG_SZ, reinterpret_cast<const BYTE*>("old"), 4);
    RegCloseKey(machine);
    Open();
    EXPECT_TRUE(IsChecked(dialog, IDC_OPTLOADFROMMENU));
    // Reads the run entry as REG_SZ into a MAX_PATH buffer; any failure, an absent value included,
    // gives nullopt.
    auto runEntry = [](HKEY root) -> std::optional<std::string> {
        char value[MAX_PATH] = {};
        DWORD size = sizeof(value);
        if (RegGetValueA(root, kRunKey.c_str(), "Velmora Config Manager", RRF_RT_REG_SZ, nullptr, value,
                         &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::string(value);
    };
    // The radio state is set first and Click then notifies the window, so it sees the new mode.
    CheckRadioButton(dialog, IDC_OPTSTARTUP, IDC_OPTLOADFROMMENU, IDC_OPTSTARTUP);
    Click(dialog, IDC_OPTSTARTUP);
    Click(dialog, IDC_CMDAPPLY);
    EXPECT_EQ(Stored("Startup"), "Startup");
    EXPECT_EQ(runEntry(HKEY_CURRENT_USER), "C:\\velmora-tests\\VelmoraConfigLoader.exe");
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKey.c_str(), "Velmora Config Manager");
    // OK with the mode unchanged leaves the deleted entry absent: the entry is written only when
    // the mode changes.
    Click(dialog, IDC_CMDOK);  // the same mode again: the entry is not written again
    EXPECT_FALSE(runEntry(HKEY_CURRENT_USER));

    // A placeholder user entry, so the switch to manual can be shown removing both the user and
    // the machine entries.
    RegSetKeyValueA(HKEY_CURRENT_USER, kRunKey.c_str(), "Velmora Config Manager", REG_SZ, "x", 2);
    CheckRadioButton(dialog, IDC_OPTSTARTUP, IDC_OPTLOADFROMMENU, IDC_OPTLOADFROMMENU);
    Click(dialog, IDC_OPTLOADFROMMENU);
    Click(dialog, IDC_CMDAPPLY);
    EXPECT_EQ(Stored("Startup"), "Manual");
    EXPECT_FALSE(runEntry(HKEY_CURRENT_USER));
    EXPECT_FALSE(runEntry(HKEY_LOCAL_MACHINE));
}

// Unreadable values fall back to defaults without messages: "soon" shows as 5 and saves as 5000,
// and the DWORD 600 shows as 8. Reading search rows stops at row 2, which has no "2Use", so row 3
// is neither shown nor lost on saving.
TEST_F(SettingsWindowWine, DamagedStoreLoadsWithoutMessagesAndKeepsWhatItDoesNotShow) {
    BoxWatch boxes("Velmora Configuration Manager");
    winetest::WriteStoreText(kSettings, "First Time", "True");
    winetest::WriteStoreText(kSettings, "chkBeep", "7");
    winetest::WriteStoreText(kSettings, "txtPause", "soon");
    const DWORD speed = 600;
    RegSetKeyValueA(HKEY_CURRENT_USER, kSettings.c_str(), "txtSpeed", REG_DWORD, &speed, sizeof(speed));
    winetest::WriteStoreText(schema::kSearchKey, "1Name", "One");
    winetest::WriteStoreText(schema::kSearchKey, "1URL", "http://one/");
    winetest::WriteStoreText(schema::kSearchKey, "1Use", "maybe");  // no Boolean: the row stays unticked
    winetest::WriteStoreText(schema::kSearchKey, "2Name", "Two");   // no "2Use": the last row read
    winetest::WriteStoreText(schema::kSearchKey, "3Name", "Three");
    winetest::WriteStoreText(schema::kSearchKey, "3Use", "True");
    Open();
    EXPECT_EQ(ItemText(dialog, IDC_TXTSPEED), "8");
    EXPECT_EQ(ItemText(dialog, IDC_TXTPAUSE), "5");
    EXPECT_EQ(ListView_GetItemCount(Item(IDC_LVWSEARCHURLS)), 2);
    EXPECT_TRUE(IsChecked(dialog, IDC_OPTLOADFROMMENU));
    Click(dialog, IDC_CMDOK);
    EXPECT_EQ(winetest::ReadStoreText(schema::kSearchKey, "3Name"), "Three");
    EXPECT_EQ(Stored("txtPause"), "5000");
    EXPECT_TRUE(boxes.Texts().empty());
}

// Every engine call throws, so nothing is recorded, yet the window still loads defaults, refreshes
// the log and saves: speed 9 is stored as 400.
TEST_F(SettingsWindowWine, UnreachableEngineStillOpensLoadsAndSaves) {
    engine.unreachable = true;
    Open();
    EXPECT_EQ(ListView_GetItemCount(Item(IDC_LVWBANNERS)), 4);
    SendMessageA(dialog, WM_COMMAND, IDM_STARTKILLER, 0);
    // Longer than the half-second command delay, so the start command has had its turn at the
    // engine before the checks.
    PumpFor(700);
    Click(dialog, IDC_CMDREFRESHLOG);
    SetDlgItemTextA(dialog, IDC_TXTSPEED, "9");
    Click(dialog, IDC_CMDAPPLY);
    EXPECT_EQ(Stored("txtSpeed"), "400");
    EXPECT_TRUE(engine.calls.empty());
}

}  // namespace
}  // namespace velmora::configtest
