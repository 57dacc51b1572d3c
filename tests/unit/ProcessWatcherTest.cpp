/*
 * Exercises ProcessWatcher against the fake desktop, store, files and message pump of
 * EngineFixture. The watcher is used in one order: OpenLog and LoadExcludeList, then
 * RefreshKnownList to record the frames already open, then timer ticks. Each tick closes every
 * frame missing from that known list and reports it through the kill callback, with a URL. The
 * tests pin down which windows count as browser frames and when an untitled frame is spared. They
 * also cover how exclusion entries are loaded and matched, and how a tick behaves when messages
 * run inside it, a nested tick arrives or the window walk fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/ProcessWatcher.h"
#include "fakes/EngineFakes.h"
#include "shared/Schema.h"

namespace velmora::engine {
namespace {

using fakes::EngineFixture;

// Window class of a browser frame; only this exact spelling is taken as a browser, as the first
// test shows.
constexpr const char* kFrame = "IEFrame";
// Caption of a frame with no page title yet; a frame showing only this is held back rather than
// closed.
constexpr const char* kUntitled = "Microsoft Internet Explorer";

// One call of the kill callback: the closed window and the URL reported for it, compared field by
// field so whole sequences can be checked.
struct Kill {
    WindowHandle hwnd;
    std::string url;
    bool operator==(const Kill&) const = default;
};

class ProcessWatcherTest : public ::testing::Test {
  protected:
    // Puts the watcher in the state every fixture test starts from: log open and exclusion list
    // read from a store that holds no entries yet.
    ProcessWatcherTest() {
        watcher.OpenLog();
        watcher.LoadExcludeList();
    }

    // Writes the entries as values named 0, 1, 2 and so on, then reloads; numbering from zero
    // matters because loading stops at the first missing number.
    void Exclude(const std::vector<std::string>& entries) {
        for (size_t i = 0; i < entries.size(); ++i) {
            fx.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), std::to_string(i),
                             entries[i]);
        }
        watcher.LoadExcludeList();
    }
    // Fires the timer handler directly, always with 0 as its argument.
    void Tick() { watcher.m_oTmrProcessWatcher_TimerFired(0); }

    // Declared before watcher so the fixture's ports exist when the watcher is built, since
    // members are constructed in declaration order.
    EngineFixture fx;
    std::vector<Kill> kills;
    // Every kill the watcher reports is appended to kills in order, so tests can check both count
    // and sequence.
    ProcessWatcher watcher{fx.engine.ports.Watcher(), [this](WindowHandle h, const std::string& url) {
                               kills.push_back({h, url});
                           }};
};

// b was opened last and so is topmost, coming first; the classes differing by a suffix or by case
// are left out, so the match is exact and case-sensitive.
TEST_F(ProcessWatcherTest, BrowserListHoldsOnlyFramesTopmostFirst) {
    WindowHandle a = fx.desktop.Open(kFrame, "A");
    fx.desktop.Open("IEFrameX", "other");
    fx.desktop.Open("ieframe", "lower case");
    WindowHandle b = fx.desktop.Open(kFrame, "B");
    auto list = watcher.GetRunningBrowserList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Items(), (std::vector<WindowHandle>{b, a}));
}

// A class that starts with kFrame and runs 300 characters longer is not a browser, while a frame
// with a 5000-character caption still is; no class or caption query may ask for more than 255
// characters.
TEST_F(ProcessWatcherTest, ClassNamesAndCaptionsOfAnyLengthStayInsideTheirBuffers) {
    watcher.RefreshKnownList();  // nothing open yet
    fx.desktop.Open(std::string(kFrame) + std::string(300, 'x'), std::string(1000, 'c'));
    WindowHandle frame = fx.desktop.Open(kFrame, std::string(5000, 'T'));
    EXPECT_EQ(watcher.GetRunningBrowserList()->Items(), std::vector<WindowHandle>{frame});
    Tick();
    // The known list was taken while nothing was open, so the lone frame is new and closed on the
    // first tick.
    EXPECT_EQ(kills.size(), 1u);
    EXPECT_LE(fx.desktop.largestClassQuery, 255u);
    EXPECT_LE(fx.desktop.largestCaptionQuery, 255u);
}

// The frame open at RefreshKnownList stays; the one opened later gets a posted close request, a
// log line of the URL plus CRLF, and a report with the same URL.
TEST_F(ProcessWatcherTest, NewTitledFrameIsClosedLoggedAndReportedWithTheUrl) {
    fx.desktop.Open(kFrame, "Home - Microsoft Internet Explorer");
    watcher.RefreshKnownList();
    WindowHandle popup = fx.desktop.Open(kFrame, "Win big - Microsoft Internet Explorer");
    fx.SetLastUrl("http://ads.example/pop");
    Tick();
    EXPECT_EQ(fx.desktop.Posted(), std::vector<WindowHandle>{popup});
    EXPECT_EQ(kills, (std::vector<Kill>{{popup, "http://ads.example/pop"}}));
    EXPECT_EQ(fx.Log(), "http://ads.example/pop\r\n");
    EXPECT_EQ(fx.pump.calls, 1);  // pending messages ran after the close request
}

// Neither an empty caption nor the bare browser name gets a frame closed, however many ticks pass;
// once late shows a page title the next tick closes it, while blank stays open.
TEST_F(ProcessWatcherTest, UntitledFramesAreSparedUntilTheyCarryATitle) {
    WindowHandle empty = fx.desktop.Open(kFrame, "");
    WindowHandle untitled = fx.desktop.Open(kFrame, kUntitled);
    fx.desktop.Open("Shell_TrayWnd", "x");
    watcher.RefreshKnownList();
    fx.desktop.Close(empty);
    fx.desktop.Close(untitled);
    WindowHandle late = fx.desktop.Open(kFrame, kUntitled);
    WindowHandle blank = fx.desktop.Open(kFrame, "");
    Tick();
    Tick();
    EXPECT_TRUE(kills.empty());
    fx.desktop.SetCaption(late, "Offer - Microsoft Internet Explorer");
    Tick();
    EXPECT_EQ(fx.desktop.Posted(), std::vector<WindowHandle>{late});
    EXPECT_TRUE(fx.desktop.IsWindow(blank));
}

// "No page title yet" is the browser's name alone, as each version writes it (a customized "Window Title"
// in its place); a page whose title merely contains a name is titled. An untitled frame is judged only
// once its title has come, by the address recorded then.
TEST(ProcessWatcherCaptionTest, TheBrowsersOwnNameAloneIsNoPageTitle) {
    // windowTitle is an optional custom title written to the store; untitled is a caption the
    // frame must be spared with, and titled the caption it takes later.
    struct Case {
        const char* name;
        const char* windowTitle;  // null: none set
        std::string untitled;
        std::string titled;
    } cases[] = {
        {"IE 6", nullptr, "Microsoft Internet Explorer", "Offer - Microsoft Internet Explorer"},
        {"IE 6, anything after the name", nullptr, "Microsoft Internet Explorer provided by ISP",
         "Offer - Microsoft Internet Explorer provided by ISP"},
        {"IE 7 to 9", nullptr, "Windows Internet Explorer", "Offer - Windows Internet Explorer"},
        {"IE 10 and 11", nullptr, "Internet Explorer", "Offer - Internet Explorer"},
        {"a page titled like a name", nullptr, "Internet Explorer", "Internet Explorer tips - Internet Explorer"},
        {"customized", "Acme Browser", "Acme Browser", "Offer - Acme Browser"},
        {"customized, IE 11's own name still untitled", "Acme Browser", "Internet Explorer",
         "Acme Browser - Acme Browser"},
        {"empty custom title: the browser's own", "", "Internet Explorer", "Offer - Internet Explorer"},
    };
    // A fresh fixture and watcher per case, so a stored custom title cannot carry into the next
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture fx;
        if (c.windowTitle) {
            fx.store.SetText(schema::kStoreRoot, std::string(schema::kBrowserMainKey),
                             std::string(schema::kBrowserWindowTitle), c.windowTitle);
        }
        std::vector<Kill> kills;
        ProcessWatcher watcher{fx.engine.ports.Watcher(),
                               [&](WindowHandle h, const std::string& url) { kills.push_back({h, url}); }};
        watcher.OpenLog();
        watcher.LoadExcludeList();
        fx.desktop.Open(kFrame, "Home - Internet Explorer");
        watcher.RefreshKnownList();
        // This URL is current when the untitled frame appears but must not be reported; the report
        // must carry the URL current once the title has come.
        fx.SetLastUrl("http://other-tab.example/");
        const WindowHandle frame = fx.desktop.Open(kFrame, c.untitled);
        watcher.m_oTmrProcessWatcher_TimerFired(0);
        EXPECT_TRUE(kills.empty());
        EXPECT_TRUE(watcher.AwaitsTitle(frame));
        fx.SetLastUrl("http://ads.example/offer");
        fx.desktop.SetCaption(frame, c.titled);
        // AwaitsTitle must turn false as soon as the caption changes, with no tick in between.
        EXPECT_FALSE(watcher.AwaitsTitle(frame));
        watcher.m_oTmrProcessWatcher_TimerFired(0);
        EXPECT_EQ(kills, (std::vector<Kill>{{frame, "http://ads.example/offer"}}));
    }
}

TEST_F(ProcessWatcherTest, WithAnEmptyKnownListEveryFrameIsACandidate) {
    watcher.RefreshKnownList();  // no frame was open when killing started
    WindowHandle a = fx.desktop.Open(kFrame, "A");
    WindowHandle b = fx.desktop.Open(kFrame, "B");
    Tick();  // the known list is empty: every frame is new
    // b was opened after a, so it is topmost and closed first.
    EXPECT_EQ(fx.desktop.Posted(), (std::vector<WindowHandle>{b, a}));
}

// An entry spares a URL that starts with it, ignoring case, and an empty entry spares nothing;
// after a spared tick the known list holds every open frame, topmost first.
TEST_F(ProcessWatcherTest, ExclusionMatchesAPrefixInAnyCaseAndMakesAllFramesKnown) {
    struct Case {
        std::string entry;
        std::string url;
        bool spared;
    } cases[] = {
        {"http://good.example", "HTTP://GOOD.example/page", true},
        {"http://good.example", "http://good.example", true},
        {"http://good.example/", "http://good.example", false},       // shorter than the entry
        {"http://good.example", "http://www.good.example/x", false},  // one more label in front
        {"", "http://anything", false},                               // an empty entry excludes nothing
        {"", "", false},
    };
    for (const Case& c : cases) {
        // Each case uses its own fixture and watcher so no entry from an earlier case stays
        // loaded.
        EngineFixture fx2;
        std::vector<Kill> got;
        ProcessWatcher w(fx2.engine.ports.Watcher(), [&](WindowHandle h, const std::string& u) {
            got.push_back({h, u});
        });
        fx2.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", c.entry);
        w.LoadExcludeList();
        WindowHandle main = fx2.desktop.Open(kFrame, "Main");
        w.RefreshKnownList();
        WindowHandle popup = fx2.desktop.Open(kFrame, "Popup");
        fx2.SetLastUrl(c.url);
        w.m_oTmrProcessWatcher_TimerFired(0);
        EXPECT_EQ(got.empty(), c.spared) << c.entry << " vs " << c.url;
        if (c.spared) {
            EXPECT_EQ(w.KnownList()->Items(), (std::vector<WindowHandle>{popup, main}));
        }
    }
}

// The Start Page value from the browser's main key is loaded first; exclusion values follow as 0,
// 1, 2, and the missing 2 ends the list, so site3 is never loaded.
TEST_F(ProcessWatcherTest, StartPageComesFirstAndTheListStopsAtTheFirstGap) {
    fx.store.SetText(schema::kStoreRoot, std::string(schema::kBrowserMainKey), "Start Page",
                     "http://home.example");
    for (const char* n : {"0", "1", "3"}) {
        fx.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), n, std::string("site") + n);
    }
    watcher.LoadExcludeList();
    EXPECT_EQ(watcher.ExcludeList().Items(),
              (std::vector<std::string>{"http://home.example", "site0", "site1"}));
}

// Value 1 has string type but no data, and must appear as a second copy of value 0's text rather
// than as an empty entry.
TEST_F(ProcessWatcherTest, AnExcludeValueWithoutDataRepeatsTheTextBeforeIt) {
    fx.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", "keep");
    fx.store.SetRaw(schema::kStoreRoot, std::string(schema::kExcludeKey), "1", RawValue{kRegSz, ""});
    watcher.LoadExcludeList();
    EXPECT_EQ(watcher.ExcludeList().Items(), (std::vector<std::string>{"keep", "keep"}));
    fx.store.SetRaw(schema::kStoreRoot, std::string(schema::kBrowserMainKey), "Start Page",
                    RawValue{kRegSz, ""});
    watcher.LoadExcludeList();
    EXPECT_EQ(watcher.ExcludeList().Item(1), "");  // kept in the list, as the store holds it
}

// Empty entries stay in the list but never spare a window; the real entries around them still do.
TEST_F(ProcessWatcherTest, EmptyExclusionEntriesExcludeNothing) {
    // fill writes one case's entries into the store; spared lists the URLs a real entry must
    // protect, and every other URL must be killed and reported unchanged.
    struct Case {
        const char* name;
        std::function<void(fakes::EngineFixture&)> fill;
        std::vector<std::string> spared;
    } cases[] = {
        {"empty start page",
         [](fakes::EngineFixture& f) {
             f.store.SetRaw(schema::kStoreRoot, std::string(schema::kBrowserMainKey), "Start Page",
                            RawValue{kRegSz, ""});
         },
         {}},
        {"empty Exclude value after a missing start page",
         [](fakes::EngineFixture& f) {
             f.store.SetRaw(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", RawValue{kRegSz, ""});
         },
         {}},
        {"empty entry between two real ones",
         [](fakes::EngineFixture& f) {
             f.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", "http://one.example");
             f.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "1", "");
             f.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "2", "http://two.example");
         },
         {"http://one.example/x", "http://TWO.example"}},
    };
    for (const Case& c : cases) {
        // Every case is tried with every URL, the empty URL included, so an empty entry is shown
        // never to match even an empty address.
        for (const char* url :
             {"http://anything.example/", "", "http://one.example/x", "http://TWO.example"}) {
            EngineFixture fx2;
            c.fill(fx2);
            std::vector<Kill> got;
            ProcessWatcher w(fx2.engine.ports.Watcher(), [&](WindowHandle h, const std::string& u) {
                got.push_back({h, u});
            });
            w.LoadExcludeList();
            w.RefreshKnownList();
            WindowHandle popup = fx2.desktop.Open(kFrame, "Popup");
            fx2.SetLastUrl(url);
            w.m_oTmrProcessWatcher_TimerFired(0);
            bool realSite = std::find(c.spared.begin(), c.spared.end(), url) != c.spared.end();
            EXPECT_EQ(got.empty(), realSite) << c.name << " / " << url;
            if (!realSite) {
                EXPECT_EQ(got, (std::vector<Kill>{{popup, url}})) << c.name << " / " << url;
            }
        }
    }
}

// With no last URL stored, the kill is reported and logged with an empty URL; after SetCurrentURL
// the navigation's URL is reported instead.
TEST_F(ProcessWatcherTest, WithoutLastUrlTheLatestNavigationOrEmptyIsUsed) {
    watcher.RefreshKnownList();
    WindowHandle a = fx.desktop.Open(kFrame, "A", /*closesOnRequest=*/true);
    Tick();
    EXPECT_EQ(kills, (std::vector<Kill>{{a, ""}}));
    EXPECT_EQ(fx.Log(), "\r\n");
    // a closes on request and leaves the desktop here, so the next tick no longer sees it.
    fx.desktop.DeliverPostedCloses();
    watcher.SetCurrentURL("http://from.navigate");
    WindowHandle b = fx.desktop.Open(kFrame, "B");
    Tick();
    EXPECT_EQ(kills.back(), (Kill{b, "http://from.navigate"}));
}

// A window that ignores close requests stays a candidate and is asked again every tick, but it is
// reported and logged only while it is not the last window reported.
TEST_F(ProcessWatcherTest, AStubbornWindowIsAskedEveryTickButReportedOnce) {
    watcher.RefreshKnownList();
    fx.SetLastUrl("u");
    WindowHandle stubborn = fx.desktop.Open(kFrame, "S", /*closesOnRequest=*/false);
    for (int i = 0; i < 3; ++i) {
        Tick();
        fx.desktop.DeliverPostedCloses();
    }
    EXPECT_EQ(fx.desktop.CloseRequests(stubborn), 3);
    EXPECT_EQ(kills.size(), 1u);
    EXPECT_EQ(fx.Log(), "u\r\n");

    // Two of them alternate as the last killed window, so both are reported every tick.
    WindowHandle other = fx.desktop.Open(kFrame, "T", /*closesOnRequest=*/false);
    Tick();
    Tick();
    // 1 from before, plus 2 on each tick as the two windows alternate: 1 + 2 + 2 = 5.
    EXPECT_EQ(kills.size(), 5u);
    EXPECT_EQ(fx.desktop.CloseRequests(other), 2);
}

// The candidate list is fixed when the tick starts; a candidate gone by its turn is skipped, so
// only second is reported.
TEST_F(ProcessWatcherTest, ACandidateThatVanishesBeforeItsTurnIsSkipped) {
    watcher.RefreshKnownList();
    WindowHandle first = fx.desktop.Open(kFrame, "first");
    WindowHandle second = fx.desktop.Open(kFrame, "second");
    // While the tick lets messages run after closing the topmost frame, the other one goes away.
    fx.pump.Post([&] { fx.desktop.Close(first); });
    Tick();
    EXPECT_EQ(kills, (std::vector<Kill>{{second, ""}}));
}

// A tick started while another is running returns without work, and a RefreshKnownList called from
// inside does not alter the running tick's candidates, so a and b both close.
TEST_F(ProcessWatcherTest, ANestedTickReturnsAtOnceAndTheCandidatesBelongToTheRunningTick) {
    watcher.RefreshKnownList();
    WindowHandle a = fx.desktop.Open(kFrame, "A");
    WindowHandle b = fx.desktop.Open(kFrame, "B");
    fx.pump.Post([&] {
        Tick();                      // busy: returns at once
        watcher.RefreshKnownList();  // a nested start does not change this tick's candidates
    });
    Tick();
    EXPECT_EQ(fx.desktop.Posted(), (std::vector<WindowHandle>{b, a}));
    EXPECT_EQ(kills.size(), 2u);
}

// The reported URL is read once when the tick starts, but exclusion is tested against the URL
// current at each candidate; the navigation that runs after b closes makes a excluded, so a stays
// open.
TEST_F(ProcessWatcherTest, TheReportTextIsTakenAtTheStartOfTheTick) {
    watcher.RefreshKnownList();
    fx.SetLastUrl("at start");
    WindowHandle a = fx.desktop.Open(kFrame, "A");
    WindowHandle b = fx.desktop.Open(kFrame, "B");
    fx.pump.Post([&] { watcher.SetCurrentURL("http://excluded.example/x"); });
    Exclude({"http://excluded.example"});
    Tick();
    // The first kill lets the navigation run; the second candidate is then tested against the new URL.
    EXPECT_EQ(kills, (std::vector<Kill>{{b, "at start"}}));
    EXPECT_TRUE(fx.desktop.IsWindow(a));
}

// A known list that could not be made (its walk failed) must never turn the user's frames into popups.
TEST_F(ProcessWatcherTest, AMissingKnownListClosesNothingAndTakesTheOpenFramesAsKnown) {
    WindowHandle users = fx.desktop.Open(kFrame, "Mine - Microsoft Internet Explorer");
    // Making the class-name query fail leaves RefreshKnownList without a known list.
    fx.desktop.classNameError = AutomationError(5, "");
    watcher.RefreshKnownList();
    ASSERT_EQ(watcher.KnownList(), nullptr);
    fx.desktop.classNameError.reset();
    WindowHandle other = fx.desktop.Open(kFrame, "Also mine - Microsoft Internet Explorer");
    // With no known list, the tick takes every open frame as known instead of closing any of them.
    Tick();
    EXPECT_TRUE(kills.empty());
    ASSERT_NE(watcher.KnownList(), nullptr);
    EXPECT_EQ(watcher.KnownList()->Items(), (std::vector<WindowHandle>{other, users}));
    // Now that the known list exists, a frame opened afterwards is closed as usual.
    WindowHandle popup = fx.desktop.Open(kFrame, "Ad - Microsoft Internet Explorer");
    Tick();
    EXPECT_EQ(kills, (std::vector<Kill>{{popup, ""}}));
}

// The failing walk shows its own error box, and the tick shows a second box for the error it leads
// to; the next tick, with queries working again, closes the frame and shows no more boxes.
TEST_F(ProcessWatcherTest, AFailingTickShowsOneBoxAndTheNextTickRunsNormally) {
    watcher.RefreshKnownList();
    fx.desktop.Open(kFrame, "A");
    fx.desktop.classNameError = AutomationError(5, "");
    Tick();
    ASSERT_EQ(fx.box.shown.size(), 2u);
    EXPECT_EQ(fx.box.shown[0].title, "Get Running Browser List");
    EXPECT_EQ(fx.box.shown[0].text, "Error: 5 Description: Invalid procedure call or argument");
    EXPECT_EQ(fx.box.shown[1].title, "m_oTmrProcessWatcher_TimerFired");
    EXPECT_EQ(fx.box.shown[1].text, "Error: 91 Description: Object variable or With block variable not set");
    fx.desktop.classNameError.reset();
    Tick();
    EXPECT_EQ(fx.box.shown.size(), 2u);
    EXPECT_EQ(kills.size(), 1u);
}

// A log that cannot be opened still gets its file name, and kills are still reported.
TEST_F(ProcessWatcherTest, ALogThatCannotBeOpenedStillReportsKills) {
    fx.files.failOpen = true;
    ProcessWatcher w(fx.engine.ports.Watcher(), [&](WindowHandle h, const std::string& u) {
        kills.push_back({h, u});
    });
    w.OpenLog();
    EXPECT_EQ(w.LogFileName(), "C:\\Program Files\\Velmora\\ClosedWndLog.log");
    w.RefreshKnownList();
    fx.desktop.Open(kFrame, "A");
    w.m_oTmrProcessWatcher_TimerFired(0);
    EXPECT_EQ(kills.size(), 1u);
}

// Opening the log empties whatever an earlier run left in it.
TEST_F(ProcessWatcherTest, TheLogIsEmptiedWhenOpened) {
    fx.files.files[fx.files.exeFolder + "\\ClosedWndLog.log"] = "old line\r\n";
    watcher.OpenLog();
    EXPECT_EQ(fx.Log(), "");
}

}  // namespace
}  // namespace velmora::engine
