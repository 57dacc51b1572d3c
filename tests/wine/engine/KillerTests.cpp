// The watcher on real windows: "IEFrame" windows of this process closed by the engine, reported through
// Killed and written to the log; untitled and excluded frames spared.
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::enginetest {
namespace {

// A toolbar's place in the engine, taken from an untitled browser frame of this process, with an event sink
// and the engine's log file.
class OspryKiller : public EngineFixture {
  protected:
    void TearDown() override {
        sink_.reset();
        own_.reset();
        EngineFixture::TearDown();
    }

    void ConnectToolbar() {
        own_ = std::make_unique<BrowserFrame>(kUntitledCaption);
        toolbar_ = &NewClient();
        ASSERT_EQ(toolbar_->Instance(own_->Handle32(), kToolbarClient), S_OK);
        sink_ = std::make_unique<ConnectedSink>(toolbar_->Popup(), "sink");
        ASSERT_EQ(sink_->Connected(), S_OK);
        logFile_ = GetText(toolbar_->Popup(), L"LogFileName");
    }
    IDispatch* Popup() { return toolbar_->Popup(); }

    std::unique_ptr<BrowserFrame> own_;
    EngineClient* toolbar_ = nullptr;
    std::unique_ptr<ConnectedSink> sink_;
    std::string logFile_;
};

constexpr char kSafeUrl[] = "HTTP://Safe.Example/page";
constexpr char kAdUrl[] = "http://ads.example/popup?id=7";

TEST_F(OspryKiller, ClosesNewTitledFramesReportsAndLogsThemAndSparesTheOthers) {
    ScopedStoreText exclusion(kExcludeKey, "0", "http://safe.example/");
    ScopedStoreText lastUrl(kStoreKey, "Last_URL", kSafeUrl);
    ASSERT_NO_FATAL_FAILURE(ConnectToolbar());
    ConnectedSink& sink = *sink_;
    ASSERT_EQ(Call(Popup(), L"StartKiller"), S_OK);

    // The last URL begins with an excluded site, in other letter case: the new frame is spared.
    BrowserFrame spared("Spared - Microsoft Internet Explorer");
    PumpFor(700);
    EXPECT_FALSE(spared.CloseRequested());
    EXPECT_EQ(sink->Count(kEventKilled), 0u);

    EXPECT_TRUE(WriteStoreText(kStoreKey, "Last_URL", kAdUrl));
    BrowserFrame untitled(kUntitledCaption);
    BrowserFrame popup("Ad - Microsoft Internet Explorer");
    const LONG popupHandle = popup.Handle32();
    ASSERT_TRUE(PumpUntil([&] { return sink->Count(kEventKilled) == 1; }, 5000))
        << "the popup was not killed";
    EXPECT_TRUE(PumpUntil([&] { return !popup.Exists(); }, 5000)) << "IsWindow: " << IsWindow(popup.Handle());
    EXPECT_TRUE(popup.CloseRequested()) << "closed by WM_CLOSE";
    EXPECT_EQ(sink->Events().back().hwnd, popupHandle);
    EXPECT_EQ(sink->Events().back().caption, kAdUrl) << "Killed carries the URL, not the caption";
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile_)), std::string(kAdUrl) + "\r\n");

    PumpFor(500);
    EXPECT_FALSE(untitled.CloseRequested()) << "a frame without a page title is left for later";
    EXPECT_FALSE(spared.CloseRequested()) << "frames known after an exclusion are never candidates";

    // Once the untitled frame shows a page title it goes too.
    const LONG untitledHandle = untitled.Handle32();
    untitled.SetCaption("Late - Microsoft Internet Explorer");
    ASSERT_TRUE(PumpUntil([&] { return sink->Count(kEventKilled) == 2; }, 5000));
    EXPECT_EQ(sink->Events().back().hwnd, untitledHandle);
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile_)), std::string(kAdUrl) + "\r\n" + kAdUrl + "\r\n");
}

// A browser asks before it opens a window. The engine blocks it only while started and off the excluded
// sites, writes its URL to the log and reports it through Killed with no window handle.
TEST_F(OspryKiller, BlockNewWindowBlocksOnlyWhileStartedAndReportsTheUrlWithoutAWindow) {
    ScopedStoreText exclusion(kExcludeKey, "0", "http://safe.example/");
    ASSERT_NO_FATAL_FAILURE(ConnectToolbar());
    ConnectedSink& sink = *sink_;
    auto blocks = [&](const char* url) {
        com::Bstr text(url);
        return GetBool(Popup(), L"BlockNewWindow", {com::TextValue(text.Get())});
    };

    ASSERT_EQ(Call(Popup(), L"StopKiller"), S_OK);
    EXPECT_FALSE(blocks(kAdUrl)) << "stopped";
    ASSERT_EQ(Call(Popup(), L"StartKiller"), S_OK);
    EXPECT_FALSE(blocks(kSafeUrl)) << "excluded, in other letter case";
    EXPECT_TRUE(blocks(kAdUrl));
    ASSERT_EQ(sink->Count(kEventKilled), 1u) << "Killed is raised before the answer";
    EXPECT_EQ(sink->Events().back().hwnd, 0);
    EXPECT_EQ(sink->Events().back().caption, kAdUrl);
    ASSERT_EQ(Call(Popup(), L"PauseKiller"), S_OK);
    EXPECT_FALSE(blocks(kAdUrl)) << "paused";

    EXPECT_EQ(sink->Count(kEventKilled), 1u);
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile_)), std::string(kAdUrl) + "\r\n");
}

// What the user asked for (NewWindow3's flags) is never blocked, logged or reported; AllowOnce lets an
// address through once at open and once as a new frame, neither logged nor reported, until its time is up
// (shortened here by its hidden setting).
TEST_F(OspryKiller, AllowOnceAndTheUsersOwnWindowsGoThroughOnce) {
    constexpr DWORD kLifetimeMs = 1500;
    ScopedStoreText lifetime(kSettingsKey, "AllowOnceMs", std::to_string(kLifetimeMs));
    ScopedStoreText lastUrl(kStoreKey, "Last_URL", kAdUrl);
    ASSERT_NO_FATAL_FAILURE(ConnectToolbar());
    ConnectedSink& sink = *sink_;
    ASSERT_EQ(Call(Popup(), L"Reset"), S_OK);
    ASSERT_EQ(Call(Popup(), L"StartKiller"), S_OK);
    com::Bstr ad(kAdUrl);
    auto blocks = [&](LONG flags) {
        return GetBool(Popup(), L"BlockNewWindow3", {com::TextValue(ad.Get()), com::LongValue(flags)});
    };
    auto killedCount = [&] { return sink->Count(kEventKilled); };

    struct Asked {
        LONG flags;
        bool blocked;
    } asked[] = {{0x82, false}, {0x20082, false}, {0x102, false}, {0x8, false}, {0x20, false}, {0x2, true}};
    for (const Asked& a : asked) EXPECT_EQ(blocks(a.flags), a.blocked) << std::hex << a.flags;
    EXPECT_EQ(killedCount(), 1u) << "only the script's window is reported";
    PumpFor(100);

    ASSERT_EQ(Call(Popup(), L"AllowOnce", {com::TextValue(ad.Get())}), S_OK);
    EXPECT_FALSE(blocks(0)) << "allowed once at open";
    EXPECT_TRUE(blocks(0)) << "and only once";
    // The grants of the user's windows above and AllowOnce's frame: each spares one frame at that address.
    BrowserFrame allowed("Sign in - Microsoft Internet Explorer");
    PumpFor(700);
    EXPECT_FALSE(allowed.CloseRequested()) << "a frame the user asked for stays";
    EXPECT_EQ(killedCount(), 2u);

    PumpFor(kLifetimeMs);
    BrowserFrame later("Ad - Microsoft Internet Explorer");
    ASSERT_TRUE(PumpUntil([&] { return later.CloseRequested(); }, 5000)) << "the grants have run out";
    EXPECT_TRUE(PumpUntil([&] { return killedCount() == 3u; }, 5000));
    const std::string line = std::string(kAdUrl) + "\r\n";
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile_)), line + line + line) << "nothing allowed is logged";

    com::Bstr empty("");
    EXPECT_EQ(Call(Popup(), L"AllowOnce", {com::TextValue(empty.Get())}), DISP_E_EXCEPTION);
}

// The user's "always allow" through automation (dispatch id 18): the site goes after the last Exclude entry
// and is judged at once; a covered address returns its entry; an address without a site is an automation
// error with a description, and changes nothing.
TEST_F(OspryKiller, AllowSiteAddsTheSiteAtOnceAndRefusesAnAddressWithoutOne) {
    ScopedStoreText exclusion(kExcludeKey, "0", "http://safe.example/");
    ScopedStoreText added(kExcludeKey, "1", std::nullopt);
    ScopedStoreText notAdded(kExcludeKey, "2", std::nullopt);
    ASSERT_NO_FATAL_FAILURE(ConnectToolbar());
    ASSERT_EQ(Call(Popup(), L"StartKiller"), S_OK);
    auto allow = [&](const char* url, std::wstring& entry, EXCEPINFO& error) {
        com::Bstr text(url);
        com::Variant result;
        error = EXCEPINFO{};
        const HRESULT hr =
            com::InvokeById(Popup(), 18, DISPATCH_METHOD, {com::TextValue(text.Get())}, result.Get(), &error);
        entry = V_VT(result.Get()) == VT_BSTR ? V_BSTR(result.Get()) : L"";
        return hr;
    };
    auto blocks = [&](const char* url) {
        com::Bstr text(url);
        return GetBool(Popup(), L"BlockNewWindow", {com::TextValue(text.Get())});
    };
    std::wstring entry;
    EXCEPINFO error{};
    EXPECT_TRUE(blocks("http://ads.example/one.htm"));
    ASSERT_EQ(allow("HTTP://Ads.Example:8080/one.htm?x=1", entry, error), S_OK);
    EXPECT_EQ(entry, L"http://ads.example:8080/");
    EXPECT_EQ(ReadStoreText(kExcludeKey, "1"), "http://ads.example:8080/");
    EXPECT_FALSE(blocks("http://ads.example:8080/two.htm")) << "judged at once, without Reset";
    ASSERT_EQ(allow("http://SAFE.example/x", entry, error), S_OK);
    EXPECT_EQ(entry, L"http://safe.example/");
    EXPECT_EQ(ReadStoreText(kExcludeKey, "2"), std::nullopt);

    EXPECT_EQ(allow("about:blank", entry, error), DISP_E_EXCEPTION);
    EXPECT_EQ(error.scode, static_cast<SCODE>(0x800A0005));
    ASSERT_NE(error.bstrDescription, nullptr);
    EXPECT_NE(std::wstring(error.bstrDescription).find(L"AllowSite"), std::wstring::npos);
    SysFreeString(error.bstrSource);
    SysFreeString(error.bstrDescription);
    SysFreeString(error.bstrHelpFile);
    EXPECT_EQ(ReadStoreText(kExcludeKey, "2"), std::nullopt);
}

// Sites beyond the code page (Western European in the prefix): both ways of judging compare them as they
// are, Killed carries the address whole and the log holds it in ASCII.
TEST_F(OspryKiller, SitesOfEveryScriptAreJudgedAsTheyAreByBothWays) {
    ScopedStoreText cjk(kExcludeKey, "0", "http://例え.テスト/");
    ScopedStoreText cyrillic(kExcludeKey, "1", "http://журнал.рф");
    ASSERT_NO_FATAL_FAILURE(ConnectToolbar());
    ConnectedSink& sink = *sink_;
    ASSERT_EQ(Call(Popup(), L"StartKiller"), S_OK);
    const struct Case {
        const char* url;
        const char* logged;  // nothing: spared
    } cases[] = {
        {"http://例え.テスト/page", nullptr},
        {"http://広告.テスト/ad", "http://%E5%BA%83%E5%91%8A.%E3%83%86%E3%82%B9%E3%83%88/ad"},
        {"http://ЖУРНАЛ.РФ/новости", nullptr},
        {"http://zürich.example/αβ/\U00010400", "http://z%C3%BCrich.example/%CE%B1%CE%B2/%F0%90%90%80"},
    };
    std::string log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t killed = sink->Count(kEventKilled);
        com::Bstr text(c.url);
        EXPECT_EQ(GetBool(Popup(), L"BlockNewWindow", {com::TextValue(text.Get())}), c.logged != nullptr);
        if (c.logged != nullptr) {
            ASSERT_EQ(sink->Count(kEventKilled), killed + 1);
            EXPECT_EQ(sink->Events().back().caption, c.url);
            log += std::string(c.logged) + "\r\n";
        }

        ASSERT_TRUE(WriteStoreText(kStoreKey, "Last_URL", c.url));
        EXPECT_EQ(ReadStoreText(kStoreKey, "Last_URL"), std::optional<std::string>(c.url));
        BrowserFrame popup("Offer - Microsoft Internet Explorer");
        if (c.logged == nullptr) {
            PumpFor(700);
            EXPECT_FALSE(popup.CloseRequested());
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return sink->Count(kEventKilled) == killed + 2; }, 5000));
        EXPECT_EQ(sink->Events().back().caption, c.url);
        log += std::string(c.logged) + "\r\n";
    }
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile_)), log);
}

// The engine hears of a frame another program creates: one titled at once, and one titled shortly after,
// are closed long before the first tick of a slow timer; decisions stay the timer's (untitled is spared).
TEST_F(OspryKiller, ANewFrameIsClosedWithoutWaitingForTheTimer) {
    constexpr LONG kSlowMs = 20000;
    constexpr DWORD kWellBeforeMs = 5000;
    ScopedStoreText slow(kSettingsKey, "txtSpeed", std::to_string(kSlowMs));
    ScopedStoreText lastUrl(kStoreKey, "Last_URL", kAdUrl);
    ASSERT_NO_FATAL_FAILURE(ConnectToolbar());
    ConnectedSink& sink = *sink_;
    ASSERT_EQ(GetLong(Popup(), L"PopupKillerInterval"), kSlowMs);
    const ULONGLONG started = GetTickCount64();
    ASSERT_EQ(Call(Popup(), L"StartKiller"), S_OK);
    // Wine tells a thread which hooks are set when it next receives a message; a thread that creates a
    // window before that raises no event for it. A browser's threads receive messages all the time.
    PostMessageA(own_->Handle(), WM_NULL, 0, 0);
    PumpFor(50);

    BrowserFrame titled("Ad - Microsoft Internet Explorer");
    const LONG titledHandle = titled.Handle32();
    ASSERT_TRUE(PumpUntil([&] { return titled.CloseRequested(); }, kWellBeforeMs));
    BrowserFrame untitled(kUntitledCaption);
    BrowserFrame late(kUntitledCaption);
    const LONG lateHandle = late.Handle32();
    PumpFor(30);
    late.SetCaption("Late - Microsoft Internet Explorer");
    ASSERT_TRUE(PumpUntil([&] { return late.CloseRequested(); }, kWellBeforeMs));
    ASSERT_LT(GetTickCount64() - started, static_cast<ULONGLONG>(kSlowMs)) << "the timer cannot have ticked";

    EXPECT_FALSE(untitled.CloseRequested()) << "a frame without a page title is left for later";
    ASSERT_TRUE(PumpUntil([&] { return sink->Count(kEventKilled) == 2; }, kWellBeforeMs));
    std::vector<ReceivedEvent> killed;
    for (const ReceivedEvent& event : sink->Events()) {
        if (event.id == kEventKilled) killed.push_back(event);
    }
    EXPECT_EQ(killed[0].hwnd, titledHandle);
    EXPECT_EQ(killed[1].hwnd, lateHandle);
    EXPECT_EQ(killed[1].caption, kAdUrl);
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile_)), std::string(kAdUrl) + "\r\n" + kAdUrl + "\r\n");
}

TEST_F(OspryKiller, AnEmptyStartPageSparesNothing) {
    ScopedStoreText startPage(kBrowserMainKey, "Start Page", "");
    ScopedStoreText lastUrl(kStoreKey, "Last_URL", kAdUrl);
    ASSERT_NO_FATAL_FAILURE(ConnectToolbar());
    ConnectedSink& sink = *sink_;
    ASSERT_EQ(Call(Popup(), L"StartKiller"), S_OK);

    BrowserFrame popup("Ad - Microsoft Internet Explorer");
    ASSERT_TRUE(PumpUntil([&] { return sink->Count(kEventKilled) == 1; }, 5000))
        << "an empty start page must not switch the blocker off";
    EXPECT_TRUE(popup.CloseRequested());
    EXPECT_EQ(ReadSharedFile(com::ToWide(logFile_)), std::string(kAdUrl) + "\r\n");
}

TEST_F(OspryKiller, LastBrowserReleaseSavesTheKillerStateAndEndsTheEngine) {
    BrowserFrame own(kUntitledCaption);
    EngineClient& toolbar = NewClient();
    ASSERT_EQ(toolbar.Instance(own.Handle32(), kToolbarClient), S_OK);
    ASSERT_EQ(Call(toolbar.Popup(), L"StartKiller"), S_OK);
    ASSERT_EQ(Call(toolbar.Popup(), L"PauseKiller"), S_OK);
    win32::UniqueKernelHandle engine = OpenEngineProcess();
    ASSERT_TRUE(engine);

    EXPECT_EQ(toolbar.Release(own.Handle32(), kToolbarClient), S_OK);
    EXPECT_TRUE(WaitForExit(engine, 1000));
    EXPECT_EQ(ReadStoreText(kSettingsKey, "chkStopPop"), std::optional<std::string>("True"))
        << "a paused killer is saved as on";
}

}  // namespace
}  // namespace velmora::enginetest
