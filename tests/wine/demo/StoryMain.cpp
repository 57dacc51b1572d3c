// VelmoraStory.exe: Velmora as a user meets it once Velmora-Setup.exe has installed it. The
// demonstration browser, in this process, loads the installed toolbar; the first toolbar starts the
// engine, which brings the configuration manager up with its tray icon. A window a page opens by script
// is blocked before it opens while a link the user opens in a new window stays; popups opened without the
// browser's event are closed, one on a site the user excluded is spared, the tray icon animates and the
// "Log " tab lists the closed popups after a refresh, the pause key pauses the engine, the toolbar counts
// the page's blocked window, opens it once and allows its site from its menu, and closing the last browser
// window ends the engine and the
// configuration manager. Prints the story as it happens and the time from the first browser window to the
// first popup closed; exits 0 when everything went as a user expects. "--ie 11" (or 7 to 10) tells it with
// the browser of that version: a page's window would open as a tab, a middle click opens a background tab.
// At its end it takes out of the exclusion list the sites it put there, so that it can be told again.
#include "shared/win32/WinInclude.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Automation.h"
#include "BrowserHost.h"
#include "BrowserTexts.h"
#include "CrashReport.h"
#include "DemoConfigManager.h"
#include "DemoOutput.h"
#include "StoreText.h"
#include "StoryTexts.h"
#include "config/ConfigTexts.h"
#include "shared/Schema.h"
#include "Programs.h"

namespace velmora::demo {

namespace {

using browser::BrowserWindow;
using browser::PumpBrowserUntil;
namespace schema = velmora::schema;

using winetest::kEngineExe;
using winetest::kManagerExe;
constexpr DWORD kStepTimeoutMs = 20000;

bool Running(const wchar_t* exe) {
    return !winetest::ProcessIdsNamed(exe).empty();
}

bool Contains(const std::string& text, const char* part) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find(part) != std::string::npos;
}

// The pause key pressed and released by another thread, as in another application, while this thread
// keeps the browser's messages running.
void PressKey(WORD vk) {
    std::thread typist([vk] {
        INPUT keys[2] = {};
        for (INPUT& key : keys) {
            key.type = INPUT_KEYBOARD;
            key.ki.wVk = vk;
            key.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        }
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
    });
    browser::PumpBrowserFor(50);
    typist.join();
}

// The band's button of the windows blocked on the page.
constexpr int kBlockedButton = 105;

// The keys a user presses in the menu a button opens, once it is on screen; Escape after a while if they
// chose nothing.
std::vector<UINT> g_menuKeys;
void CALLBACK PressMenuKeys(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu == nullptr || !IsWindowVisible(menu)) return;
    KillTimer(nullptr, timer);
    for (UINT key : g_menuKeys) PostMessageW(menu, WM_KEYDOWN, key, 0);
}
void CALLBACK EndMenuLeftOpen(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (FindWindowW(L"#32768", nullptr) != nullptr) EndMenu();
}

// Opens a button's drop-down menu as a click on it does and presses keys in it.
void ChooseFromMenu(HWND band, HWND toolbar, int buttonId, std::vector<UINT> keys) {
    g_menuKeys = std::move(keys);
    SetForegroundWindow(GetAncestor(band, GA_ROOT));
    const UINT_PTR press = SetTimer(nullptr, 0, 50, PressMenuKeys);
    const UINT_PTR end = SetTimer(nullptr, 0, 5000, EndMenuLeftOpen);
    NMTOOLBARW notify{};
    notify.hdr.hwndFrom = toolbar;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(toolbar));
    notify.hdr.code = TBN_DROPDOWN;
    notify.iItem = buttonId;
    SendMessageW(band, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
    KillTimer(nullptr, press);
    KillTimer(nullptr, end);
}

class Story {
  public:
    explicit Story(int ieVersion) { host_.ieVersion = ieVersion; }
    int Run();

  private:
    void Expect(bool ok, const char* what);
    void ExcludeASite();
    bool OpenMainWindow();
    HWND OpenPopup(const wchar_t* url, const char* label);
    bool WaitClosed(HWND popup, DWORD timeoutMs);
    void ShowTray();
    void OrdinaryAndExcludedPopups();
    void PopupBlockedBeforeOpening();
    void LinkOpenedInANewWindow();
    void ShowLogTab();
    void PauseKey();
    void AlwaysAllowFromTheToolbar();
    void CloseWindow(HWND frame, const char* label);
    void CloseEverything();
    void TakeBackExclusions();
    bool Tabbed() const { return host_.ieVersion >= 7; }

    browser::HostOptions host_;
    BrowserWindow* main_ = nullptr;
    ConfigManagerView manager_;
    bool managerUp_ = false;
    double firstWindowAt_ = 0;
    double firstClosedAt_ = -1;
    HWND excluded_ = nullptr;
    HWND during_ = nullptr;
    HWND article_ = nullptr;
    // Windows asked for by the pages of the main window, and whether each was created.
    std::vector<std::pair<std::wstring, bool>> asked_;
    int failures_ = 0;
};

void Story::Expect(bool ok, const char* what) {
    if (ok) return;
    ++failures_;
    Print("UNEXPECTED: %s", what);
}

// As the settings window's "Exclude " tab stores a site; the engine reads the list when it starts.
void Story::ExcludeASite() {
    int n = 0;
    while (winetest::ReadStoreText(schema::kExcludeKey, std::to_string(n))) ++n;
    winetest::WriteStoreText(schema::kExcludeKey, std::to_string(n), story::kExcludedSite);
    Print("the user has excluded %s (Exclude \"%d\")", story::kExcludedSite, n);
}

bool Story::OpenMainWindow() {
    Expect(!Running(kEngineExe) && !Running(kManagerExe),
           "the engine or the configuration manager already runs");
    firstWindowAt_ = Elapsed();
    host_.popupObserver = [this](const std::wstring& url, bool created) {
        asked_.emplace_back(url, created);
    };
    main_ = browser::OpenBrowser(host_, browser::texts::kHomePage);
    if (main_ == nullptr) {
        Print("the browser window did not open");
        return false;
    }
    Print("browser  main window 0x%08lX at %s; toolbar %s", HandleNumber(main_->Frame()),
          Narrow(main_->LocationUrl()).c_str(),
          main_->BandResult() == S_OK ? "loaded (Velmora.Bar, installed)" : "NOT loaded");
    if (main_->BandResult() != S_OK) return false;
    // The toolbar starts the engine as it loads.
    const bool started = PumpBrowserUntil([] { return Running(kEngineExe); }, kStepTimeoutMs);
    Print("engine   %s", started ? "Ospry.exe running, started by the toolbar" : "NOT running");
    Expect(started, "the toolbar did not start the engine");
    return started;
}

HWND Story::OpenPopup(const wchar_t* url, const char* label) {
    const HWND popup = browser::OpenBrowserOnThread(host_, url);
    Print("popup    %s 0x%08lX opened on its own thread: %s", label, HandleNumber(popup),
          Narrow(url).c_str());
    return popup;
}

bool Story::WaitClosed(HWND popup, DWORD timeoutMs) {
    return popup != nullptr && PumpBrowserUntil([popup] { return !IsWindow(popup); }, timeoutMs);
}

void Story::ShowTray() {
    managerUp_ = manager_.Attach(kStepTimeoutMs);
    Expect(managerUp_, "the engine did not bring the configuration manager up");
    if (!managerUp_) return;
    const bool added = manager_.IconAdded();
    const std::string tip = manager_.ToolTip();
    Print("Osprycon  tray icon %s, tip \"%s\"", added ? "in the notification area" : "MISSING", tip.c_str());
    Expect(added && tip == config::texts::kToolTip, "no tray icon with the configuration manager's tip");
}

void Story::OrdinaryAndExcludedPopups() {
    const HWND first = OpenPopup(story::kOfferUrl, "offer");
    const bool closed = WaitClosed(first, kStepTimeoutMs);
    if (closed) firstClosedAt_ = Elapsed();
    Print("engine   offer %s", closed ? "closed" : "NOT closed");
    Expect(closed, "the first popup was not closed");
    ShowTray();

    excluded_ = OpenPopup(story::kExcludedUrl, "excluded");
    const bool spared = !WaitClosed(excluded_, 4000);
    Print("engine   excluded popup %s", spared ? "spared (its site is excluded)" : "CLOSED");
    Expect(spared && excluded_ != nullptr, "the popup on the excluded site was closed");

    const HWND second = OpenPopup(story::kSecondOfferUrl, "second offer");
    const bool secondClosed = WaitClosed(second, kStepTimeoutMs);
    const bool animating = managerUp_ && manager_.WaitAnimating(1000);
    Print("engine   second offer %s; tray icon %s", secondClosed ? "closed" : "NOT closed",
          animating ? "animating" : "still");
    Expect(secondClosed, "the second popup was not closed");
}

// The main window goes to a page that opens a window by script as it loads. The browser announces the
// window (NewWindow3) before it creates it; the toolbar asks the engine, which blocks it: no window is
// ever created, the engine logs it and the tray icon animates as for a closed popup.
void Story::PopupBlockedBeforeOpening() {
    const size_t framesBefore = browser::BrowserFrames().size();
    const int tabsBefore = main_->TabCount();
    asked_.clear();
    // The animation of the popup closed before ends first, so that the one seen below is this window's.
    if (managerUp_) manager_.WaitAnimating(3000, false);
    Print("user     opens %s in the main window; as it loads, the page opens a window by script",
          Narrow(story::kNewsPage).c_str());
    const bool loaded = main_->NavigateAndWait(story::kNewsPage, kStepTimeoutMs);
    const bool animating = managerUp_ && manager_.WaitAnimating(1000);
    const bool blocked = asked_.size() == 1 && !asked_[0].second;
    if (!asked_.empty()) {
        Print("toolbar  window asked for at %s: %s; tray icon %s", Narrow(asked_[0].first).c_str(),
              blocked ? "blocked before it opened (no window was created)" : "OPENED",
              animating ? "animating" : "still");
    }
    Expect(loaded && asked_.size() == 1, "the page did not ask for its window");
    Expect(blocked && browser::BrowserFrames().size() == framesBefore && main_->TabCount() == tabsBefore,
           "the page's window was not blocked");
    Expect(animating, "the tray icon did not animate for the blocked window");
}

// On the same page the user opens the link to the full article in a new window (a middle click, as the
// link's "Open in New Window" does): the browser asks for it as the user's, and it opens and stays,
// while the page's own window was blocked.
void Story::LinkOpenedInANewWindow() {
    RECT link{};
    for (const browser::ElementView& element : main_->Elements()) {
        if (element.tagName == L"A" && element.text.find(story::kArticlePage) != std::wstring::npos)
            link = element.box;
    }
    const std::vector<HWND> before = browser::BrowserFrames();
    auto opened = [&before]() -> HWND {
        for (HWND frame : browser::BrowserFrames()) {
            if (std::find(before.begin(), before.end(), frame) == before.end()) return frame;
        }
        return nullptr;
    };
    Print("user     middle-clicks the link to %s on the same page: open it in a new %s",
          Narrow(story::kArticlePage).c_str(), Tabbed() ? "background tab" : "window");
    const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
    const int tabsBefore = main_->TabCount();
    PostMessageW(main_->PageArea(), WM_MBUTTONDOWN, MK_MBUTTON, at);
    PostMessageW(main_->PageArea(), WM_MBUTTONUP, 0, at);
    if (Tabbed()) {
        // A tab is no frame: the watcher never sees it; what could go wrong is the answer at open.
        PumpBrowserUntil([&] { return main_->TabCount() > tabsBefore; }, kStepTimeoutMs);
        PumpBrowserUntil([] { return false; }, 2500);
        const bool stays =
            main_->TabCount() == tabsBefore + 1 && main_->IsActiveTab() &&
            main_->TabAt(tabsBefore)->LocationUrl().find(story::kArticlePage) != std::wstring::npos;
        Print("browser  the article's background tab %s",
              stays ? "opened and stays open (the user asked for it)" : "was NOT left open");
        Expect(stays, "the tab the user asked for did not open and stay");
        return;
    }
    PumpBrowserUntil([&] { return opened() != nullptr; }, kStepTimeoutMs);
    article_ = opened();
    // Two of the watcher's ticks, and the wake-up on the new frame long before them.
    PumpBrowserUntil([] { return false; }, 2500);
    const bool stays = article_ != nullptr && IsWindow(article_);
    Print("browser  the article's window 0x%08lX %s", HandleNumber(article_),
          stays ? "opened and stays open (the user asked for it)" : "was NOT left open");
    Expect(stays, "the window the user asked for did not stay open");
}

void Story::ShowLogTab() {
    if (!managerUp_) return;
    Print("Osprycon  \"Log \" tab after \"Refresh\", newest first:");
    int closedLines = 0;
    bool excludedListed = false;
    for (const std::string& line : manager_.LogTab()) {
        Print("Log tab  %s", line.c_str());
        if (Contains(line, story::kPopupHost)) ++closedLines;
        if (Contains(line, story::kExcludedHost)) excludedListed = true;
    }
    Expect(closedLines >= 2, "the \"Log \" tab does not list both closed popups");
    Expect(!excludedListed, "the \"Log \" tab lists the excluded popup");
}

// The toolbar shows the engine's state when the user asks (its buttons and menu); what the user sees of
// the pause key is popups left alone until the pause is over.
void Story::PauseKey() {
    const std::string key = winetest::ReadStoreText(schema::kSettingsKey, schema::kPauseKey)
                                .value_or(std::string(schema::kDefaultPauseKey));
    const auto pauseMs = std::stoi(winetest::ReadStoreText(schema::kSettingsKey, schema::kTxtPause)
                                       .value_or(std::to_string(schema::kDefaultPauseMs)));
    Print("user     presses the pause key (%s); the pause lasts %d ms", key.c_str(), pauseMs);
    // The first-run pause key; others are the engine suite's.
    Expect(key == schema::kDefaultPauseKey, "the pause key is not the first-run one");
    const double pressedAt = Elapsed();
    PressKey(VK_SHIFT);
    during_ = OpenPopup(story::kPausedOfferUrl, "offer during the pause");
    const bool open = !WaitClosed(during_, 2000);
    Print("engine   offer during the pause %s", open ? "left open" : "CLOSED");
    Expect(open && during_ != nullptr, "the pause key did not pause the engine");
    browser::PumpBrowserUntil([] { return false; },
                              static_cast<DWORD>(std::max(0.0, pressedAt + pauseMs + 1000 - Elapsed())));
    const HWND after = OpenPopup(story::kAfterPauseOfferUrl, "offer after the pause");
    const bool closed = WaitClosed(after, kStepTimeoutMs);
    Print("engine   offer after the pause %s", closed ? "closed" : "NOT closed");
    Expect(closed, "the engine did not start again after the pause");
}

// The window the news page asked for is one click away: the toolbar counts it; the user opens it once
// from the count's menu (it stays), then allows its site. The engine adds the site to the exclusion list
// (the settings window lists it) and lets the page's window open from now on.
void Story::AlwaysAllowFromTheToolbar() {
    const HWND band = main_->BandWindow();
    const HWND toolbar = FindWindowExW(band, nullptr, TOOLBARCLASSNAMEW, nullptr);
    const std::wstring count = winetest::ToolbarButtonText(toolbar, kBlockedButton);
    Print("toolbar  windows blocked on %s: %s", Narrow(main_->LocationUrl()).c_str(), Narrow(count).c_str());
    Expect(count == L"1", "the toolbar does not count the page's blocked window");
    auto newFrame = [](const std::vector<HWND>& before) -> HWND {
        for (HWND frame : browser::BrowserFrames())
            if (std::find(before.begin(), before.end(), frame) == before.end()) return frame;
        return nullptr;
    };

    std::vector<HWND> before = browser::BrowserFrames();
    Print("user     opens that count's menu and chooses \"Open this window\"");
    ChooseFromMenu(band, toolbar, kBlockedButton, {VK_DOWN, VK_RIGHT, VK_RETURN});
    PumpBrowserUntil([&] { return newFrame(before) != nullptr; }, kStepTimeoutMs);
    const HWND once = newFrame(before);
    // Two of the watcher's ticks, and the wake-up on the new frame long before them.
    PumpBrowserUntil([] { return false; }, 2500);
    const bool onceStays = once != nullptr && IsWindow(once);
    Print("browser  the blocked window 0x%08lX %s", HandleNumber(once),
          onceStays ? "opened once and stays open (the engine allowed it once)" : "was NOT left open");
    Expect(onceStays, "the window opened once from the toolbar did not stay open");
    Print("user     opens that count's menu and chooses \"Always allow pop-ups from %s\"", story::kPopupSite);
    ChooseFromMenu(band, toolbar, kBlockedButton, {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
    const std::string status = Narrow(main_->StatusText());
    Print("toolbar  status bar: %s", status.c_str());
    Expect(status == std::string("Velmora will always allow pop-ups from ") + story::kPopupSite,
           "the toolbar did not say that the site is allowed");
    if (managerUp_) {
        bool listed = false;
        for (const std::string& site : manager_.ExcludeTab()) {
            Print("Exclude  %s", site.c_str());
            listed = listed || site == story::kPopupSite;
        }
        Expect(listed, "the settings window's \"Exclude \" tab does not list the allowed site");
    }
    asked_.clear();
    before = browser::BrowserFrames();
    const int tabsBefore = main_->TabCount();
    Print("user     opens %s again", Narrow(story::kNewsPage).c_str());
    main_->NavigateAndWait(story::kNewsPage, kStepTimeoutMs);
    const bool opened = asked_.size() == 1 && asked_[0].second;
    bool stays = false;
    if (Tabbed()) {
        // The page's window is a foreground tab in this browser.
        PumpBrowserUntil([] { return false; }, 3000);
        stays = main_->TabCount() == tabsBefore + 1 && main_->TabAt(tabsBefore)->IsActiveTab();
    } else {
        const HWND window = newFrame(before);
        stays = window != nullptr && !WaitClosed(window, 3000);
    }
    Print("toolbar  window asked for at %s: %s", asked_.empty() ? "-" : Narrow(asked_[0].first).c_str(),
          opened ? (stays ? "opened, and stays open (its site is allowed)" : "opened, then CLOSED")
                 : "BLOCKED");
    Expect(opened && stays, "the allowed site's window did not open and stay");
}

void Story::CloseWindow(HWND frame, const char* label) {
    if (frame == nullptr || !IsWindow(frame)) return;
    Print("user     closes the %s", label);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    Expect(WaitClosed(frame, kStepTimeoutMs), "a browser window did not close");
}

// The excluded popup first; then the last two windows together, as when the browser is closed with all
// its windows: each toolbar lets the engine go while the other window is still open.
void Story::CloseEverything() {
    manager_.Detach();
    CloseWindow(excluded_, "popup of the excluded site");
    CloseWindow(article_, "article's window");
    Print("user     closes the main window and the offer left open during the pause, together");
    for (HWND frame : {during_, main_ != nullptr ? main_->Frame() : nullptr}) {
        if (frame != nullptr && IsWindow(frame)) PostMessageW(frame, WM_CLOSE, 0, 0);
    }
    Expect(browser::CloseAllBrowsers(kStepTimeoutMs), "a browser thread did not end");
    const bool engineEnded = PumpBrowserUntil([] { return !Running(kEngineExe); }, kStepTimeoutMs);
    const bool managerEnded = PumpBrowserUntil([] { return !Running(kManagerExe); }, kStepTimeoutMs);
    Print("engine   %s; Osprycon %s", engineEnded ? "ended with the last window" : "STILL RUNNING",
          managerEnded ? "ended with the engine" : "STILL RUNNING");
    Expect(engineEnded && managerEnded, "a program of ours is still running");
}

// The sites this story excluded (its own and the one allowed from the toolbar) leave the list again; the
// list is rewritten whole, as the settings window writes it.
void Story::TakeBackExclusions() {
    std::vector<std::string> kept;
    for (int n = 0;; ++n) {
        const std::optional<std::string> site =
            winetest::ReadStoreText(schema::kExcludeKey, std::to_string(n));
        if (!site) break;
        if (*site != story::kExcludedSite && *site != story::kPopupSite) kept.push_back(*site);
        winetest::DeleteStoreValue(schema::kExcludeKey, std::to_string(n));
    }
    for (size_t n = 0; n < kept.size(); ++n)
        winetest::WriteStoreText(schema::kExcludeKey, std::to_string(n), kept[n]);
}

int Story::Run() {
    Print("browser  the demonstration browser as Internet Explorer %d%s", host_.ieVersion,
          Tabbed() ? " (tabs, a toolbar per tab)" : "");
    ExcludeASite();
    if (!OpenMainWindow()) {
        CloseEverything();
        TakeBackExclusions();
        return 1;
    }
    OrdinaryAndExcludedPopups();
    PopupBlockedBeforeOpening();
    LinkOpenedInANewWindow();
    ShowLogTab();
    PauseKey();
    AlwaysAllowFromTheToolbar();
    CloseEverything();
    TakeBackExclusions();
    if (firstClosedAt_ >= 0) {
        Print(
            "figure   first browser window to first popup closed: %.0f ms (engine and configuration "
            "manager cold)",
            firstClosedAt_ - firstWindowAt_);
    }
    Print("done: %s", failures_ == 0 ? "everything went as expected" : "something did not go as expected");
    return failures_ == 0 ? 0 : 1;
}

}  // namespace

}  // namespace velmora::demo

int main(int argc, char** argv) {
    velmora::winetest::InstallCrashReport();
    int ieVersion = 6;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--ie") == 0) ieVersion = std::atoi(argv[i + 1]);
    }
    if (ieVersion < 6 || ieVersion > 11) return 2;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    int result = 0;
    {
        velmora::demo::Story story(ieVersion);
        result = story.Run();
    }
    CoUninitialize();
    return result;
}
