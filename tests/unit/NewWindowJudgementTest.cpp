#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/NewWindowJudgement.h"
#include "engine/Popup.h"
#include "fakes/EngineFakes.h"
#include "shared/Schema.h"

namespace velmora::engine {
namespace {

using fakes::EngineFixture;

// Killed events as a client sees them.
class KillRecorder : public PopupEvents {
  public:
    void Killed(WindowHandle hwnd, const std::string& url) override {
        log.push_back(std::to_string(hwnd) + " " + url);
    }
    void Started() override {}
    void Stopped() override {}
    void Paused() override {}
    void Reset() override {}
    std::vector<std::string> log;
};

// One engine whose killer is in the state a case asks for, with the site "http://good.example" excluded.
struct JudgedEngine {
    explicit JudgedEngine(const std::function<void(Popup&)>& state) {
        f.store.SetText(schema::kStoreRoot, std::string(schema::kExcludeKey), "0", "http://good.example");
        f.engine.hiddenWindowHandle = 0x7770;
        f.desktop.Open("IEFrame", "Home");
        popup = Popup::Create(f.engine);
        popup->SetEventSink(&kills);
        state(*popup);
    }
    // A new titled frame at url, then one tick: whether the watcher closed it.
    bool FrameClosed(const std::string& url) {
        const WindowHandle frame = f.desktop.Open("IEFrame", "New window");
        f.SetLastUrl(url);
        f.timers.live.at(0)->Fire();
        const std::vector<WindowHandle> posted = f.desktop.Posted();
        return std::find(posted.begin(), posted.end(), frame) != posted.end();
    }
    EngineFixture f;
    std::shared_ptr<Popup> popup;
    KillRecorder kills;
};

void Start(Popup& p) {
    p.StartKiller();
}

// What the user asked for goes through whatever the engine's state; a page's own window (a click alone
// included, which a script gets too) is judged as ever; a dialog or help window is never a frame.
TEST(NewWindowJudgementTest, TheBrowsersFlagsAgainstTheEnginesState) {
    const std::string ad = "http://ad.example/win.htm";
    struct Flags {
        const char* name;
        int32_t flags;
        bool userAsked;  // never blocked, whatever the state
    } flagCases[] = {
        {"script", 0, false},
        {"click (USERINITED)", 0x2, false},
        {"click, first (USERINITED|FIRST)", 0x6, false},
        {"unloading", 0x1, false},
        {"tab flags alone (FORCETAB)", 0x20000, false},
        {"suggested tab, a click", 0x80002, false},
        {"page's window forced to a frame (FORCEWINDOW|SUGGESTWINDOW)", 0x50002, false},
        {"page's window as a foreground tab (FORCETAB|USERINITED|FIRST)", 0x20006, false},
        {"Ctrl or middle click, IE 7+ (INACTIVETAB|USERINITED|FIRST)", 0x100006, true},
        {"background tab flag alone (0x100000)", 0x100000, true},
        {"Open in New Window (0x82)", 0x82, true},
        {"link in a new tab (0x20082)", 0x20082, true},
        {"background tab (0x100082)", 0x100082, true},
        {"replayed from the notice (0x102)", 0x102, true},
        {"user allowed alone", 0x100, true},
        {"override key (0x8)", 0x8, true},
        {"override key and a click (0xA)", 0xA, true},
        {"HTML dialog (0x20)", 0x20, true},
        {"help window (0x10)", 0x10, true},
        {"HTML dialog by a click (0x22)", 0x22, true},
    };
    struct State {
        const char* name;
        std::function<void(Popup&)> set;
        bool blocksJudged;
    } states[] = {
        {"started", Start, true},
        {"paused",
         [](Popup& p) {
             p.StartKiller();
             p.PauseKiller();
         },
         false},
        {"stopped", [](Popup&) {}, false},
    };
    for (const State& s : states) {
        for (const Flags& c : flagCases) {
            SCOPED_TRACE(std::string(s.name) + ", " + c.name);
            JudgedEngine e(s.set);
            const bool blocked = !c.userAsked && s.blocksJudged;
            EXPECT_EQ(e.popup->BlockNewWindow3(ad, c.flags), blocked);
            EXPECT_EQ(e.f.Log(), blocked ? ad + "\r\n" : "");
            EXPECT_EQ(e.kills.log, blocked ? std::vector<std::string>{"0 " + ad} : std::vector<std::string>{});
            // An excluded site is never blocked, whoever asked.
            EXPECT_FALSE(e.popup->BlockNewWindow3("http://good.example/x", c.flags));
        }
    }
}

// A window the user asked for that opens as a frame of its own is spared by the watcher once; a tab or a
// dialog never becomes a frame and leaves nothing behind; the next script window at the same address, at
// open or as a frame, is judged as before.
TEST(NewWindowJudgementTest, AUserRequestedWindowStaysAndLeavesNothingForTheNextScriptWindow) {
    const std::string url = "http://news.example/story";
    struct Case {
        const char* name;
        int32_t flags;
        bool frameSpared;
    } cases[] = {
        {"new window", 0x82, true},
        {"replayed window", 0x102, true},
        {"override key", 0x8, true},
        {"new tab", 0x20082, false},
        {"background tab, IE 7+", 0x100006, false},
        {"HTML dialog", 0x20, false},
        {"script", 0x0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JudgedEngine e(Start);
        e.popup->BlockNewWindow3(url, c.flags);
        e.kills.log.clear();
        const std::string logBefore = e.f.Log();
        EXPECT_EQ(e.FrameClosed(url), !c.frameSpared);
        if (c.frameSpared) {
            EXPECT_EQ(e.f.Log(), logBefore);
            EXPECT_TRUE(e.kills.log.empty());
        }
        // Used once: a second frame and a script's window at the same address are judged again.
        EXPECT_TRUE(e.FrameClosed(url));
        EXPECT_TRUE(e.popup->BlockNewWindow3(url, 0));
    }
}

// AllowOnce: one answer at open and one frame, each once, for its lifetime (30 s unless the hidden setting
// says otherwise), the address compared without letter case; nothing logged or reported for what it spares.
TEST(NewWindowJudgementTest, AllowOnceLetsOneWindowAndOneFrameThroughWithinItsTime) {
    const std::string url = "http://login.example/sign-in";
    struct Case {
        const char* name;
        const char* lifetimeSetting;  // null: none stored
        int64_t wait;
        std::string asked;
        bool allowed;
    } cases[] = {
        {"at once", nullptr, 0, url, true},
        {"letter case", nullptr, 0, "HTTP://Login.Example/sign-in", true},
        {"just before 30 s", nullptr, 29999, url, true},
        {"at 30 s", nullptr, 30000, url, false},
        {"another address", nullptr, 0, "http://login.example/sign-in2", false},
        {"a prefix only", nullptr, 0, "http://login.example/", false},
        {"short setting, within", "200", 199, url, true},
        {"short setting, after", "200", 200, url, false},
        {"unreadable setting: 30 s", "soon", 29999, url, true},
        {"negative setting: 30 s", "-5", 29999, url, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        if (c.lifetimeSetting) f.SetSetting(std::string(schema::kAllowOnceMs), c.lifetimeSetting);
        std::shared_ptr<Popup> p = Popup::Create(f.engine);
        KillRecorder kills;
        p->SetEventSink(&kills);
        p->StartKiller();
        p->AllowOnce(url);
        f.clock.Advance(c.wait);
        EXPECT_EQ(p->BlockNewWindow(c.asked), !c.allowed);
        EXPECT_TRUE(p->BlockNewWindow(c.asked));  // once only
        EXPECT_TRUE(f.box.shown.empty());
        const size_t blockedAnswers = c.allowed ? 1 : 2;
        EXPECT_EQ(kills.log.size(), blockedAnswers);
    }
}

TEST(NewWindowJudgementTest, AllowOnceSparesOneFrameNeitherLoggedNorReported) {
    JudgedEngine e(Start);
    const std::string url = "http://pay.example/checkout";
    e.popup->AllowOnce(url);
    EXPECT_FALSE(e.FrameClosed("HTTP://PAY.example/checkout"));
    EXPECT_EQ(e.f.Log(), "");
    EXPECT_TRUE(e.kills.log.empty());
    EXPECT_TRUE(e.FrameClosed(url));  // the frame part is used
    EXPECT_FALSE(e.popup->BlockNewWindow(url));  // the part at open is still there, once
    EXPECT_TRUE(e.popup->BlockNewWindow(url));
    // Expired grants spare nothing.
    e.popup->AllowOnce(url);
    e.f.clock.Advance(OneTimeAllowances::kDefaultLifetimeMs);
    EXPECT_TRUE(e.FrameClosed(url));
    EXPECT_EQ(e.popup->Allowances().Count(), 0u);
}

TEST(NewWindowJudgementTest, AllowOnceRefusesAnEmptyAddressAndKeepsAtMostItsLimit) {
    EngineFixture f;
    std::shared_ptr<Popup> p = Popup::Create(f.engine);
    EXPECT_THROW(p->AllowOnce(""), AutomationError);
    EXPECT_EQ(p->Allowances().Count(), 0u);
    for (size_t i = 0; i < OneTimeAllowances::kMaxGrants + 5; ++i) p->AllowOnce("http://a.example/" + std::to_string(i));
    EXPECT_EQ(p->Allowances().Count(), OneTimeAllowances::kMaxGrants);
    p->StartKiller();
    EXPECT_TRUE(p->BlockNewWindow("http://a.example/0"));  // the oldest went first
    EXPECT_FALSE(p->BlockNewWindow("http://a.example/5"));
}

}  // namespace
}  // namespace velmora::engine
