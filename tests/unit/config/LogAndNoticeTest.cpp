// The "Log " tab, copying logged sites into the exclusion list, and the notice of a closed window.
#include <gtest/gtest.h>

#include "config/LogLines.h"
#include "fakes/ConfigFakes.h"

namespace velmora::config {
namespace {

using fakes::ConfigFixture;

class LogTab : public ::testing::Test {
  protected:
    ConfigFixture f;
    std::vector<std::string>& Log() { return f.files.files[f.engine.logFileName]; }
};

TEST_F(LogTab, ThirtyLinesShowTheLastTwentyFiveNewestFirst) {
    for (int i = 1; i <= 30; ++i) Log().push_back("http://site" + std::to_string(i) + "/");
    f.Create();
    const auto& items = f.controls.lstClosedWnd.items;
    ASSERT_EQ(items.size(), 25u);
    EXPECT_EQ(items.front(), "http://site30/");
    EXPECT_EQ(items.back(), "http://site6/");
}

TEST_F(LogTab, RepeatedLinesStandOnceAtTheirLastPlaceCaseCounts) {
    for (int i = 0; i < 10; ++i) Log().push_back(i % 2 ? "http://b/" : "http://a/");
    Log().push_back("HTTP://A/");
    f.Create();
    EXPECT_EQ(f.controls.lstClosedWnd.items,
              (std::vector<std::string>{"HTTP://A/", "http://b/", "http://a/"}));
    EXPECT_EQ(f.window->FindLogEntry("http://b/"), 1);
    EXPECT_EQ(f.window->FindLogEntry("http://B/"), -1);
}

TEST_F(LogTab, OddLinesCauseNoHarm) {
    Log() = {"", std::string(100000, 'x'), "http://caf\xe9.example/\x01", ""};
    f.Create();
    EXPECT_EQ(f.controls.lstClosedWnd.items.size(), 2u);  // blank lines name no window
    f.controls.lstClosedWnd.listIndex = 1;
    f.window->cmdAddTo_Click();
    EXPECT_EQ(f.controls.lstExclude.items.back(), std::string(2083, 'x'));  // cut to the longest address
}

// Lines as the engine writes them: the tab shows the address as it was, and "add to exclude" takes its
// site in that form, as the settings window's Exclude editor would have it typed.
TEST_F(LogTab, AddressesBeyondAsciiShowAndExcludeAsTheyWere) {
    const struct Case {
        std::string line;
        std::string shown;
        std::string site;
    } cases[] = {
        {"http://%E4%BE%8B%E3%81%88.%E3%83%86%E3%82%B9%E3%83%88/ad", "http://例え.テスト/ad",
         "http://例え.テスト"},
        {"http://%D0%B6%D1%83%D1%80.%D1%80%D1%84/", "http://жур.рф/", "http://жур.рф"},
        {"http://z%C3%BCrich.example/%F0%90%90%80", "http://zürich.example/𐐀", "http://zürich.example"},
        {"http://x.example/?q=%25E4%BD%A0", "http://x.example/?q=%E4%BD%A0", "http://x.example"},
        {"http://old.example/a%20b", "http://old.example/a%20b", "http://old.example"},
    };
    for (const Case& c : cases) Log().push_back(c.line);
    f.Create();
    const auto& items = f.controls.lstClosedWnd.items;
    ASSERT_EQ(items.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[std::size(cases) - 1 - i];  // newest first
        EXPECT_EQ(items[i], c.shown);
        f.controls.lstClosedWnd.listIndex = static_cast<int32_t>(i);
        f.window->cmdAddTo_Click();
        EXPECT_EQ(f.controls.lstExclude.items.back(), c.site);
    }
    // A site already listed in another letter case is not added twice.
    f.controls.lstExclude.items = {"HTTP://ЖУР.РФ"};
    f.controls.lstClosedWnd.listIndex = 3;
    f.window->cmdAddTo_Click();
    EXPECT_EQ(f.controls.lstExclude.items, std::vector<std::string>{"HTTP://ЖУР.РФ"});
}

TEST(LogLines, EveryLineEndHoweverTheFileArrivesInPieces) {
    using Lines = std::vector<std::string>;
    const std::string longLine(5000, 'x');
    const struct Case {
        const char* what;
        std::string text;
        Lines expected;
    } cases[] = {
        {"CR LF", "http://a/\r\nhttp://b/\r\n", {"http://a/", "http://b/"}},
        {"LF, last line without end", "a\nb", {"a", "b"}},
        {"CR alone", "a\rb\r", {"a", "b"}},
        {"CR CR is a blank line", "a\r\rb", {"a", "", "b"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"empty file", "", {}},
        {"only a line end", "\r\n", {""}},
        {"long line cut, the next kept", longLine + "\r\nb", {std::string(2083, 'x'), "b"}},
        {"no line end at all", longLine, {std::string(2083, 'x')}},
    };
    for (const Case& c : cases) {
        // A CR LF split between two reads is still one line end.
        for (size_t piece : {0u, 1u, 2u, 3u, 7u, 4096u}) {
            Lines lines;
            config::LineSplitter splitter(config::kLongestLogLine,
                                          [&lines](const std::string& line) { lines.push_back(line); });
            const std::string_view text = c.text;
            const size_t step = piece == 0 ? std::max<size_t>(text.size(), 1) : piece;
            for (size_t at = 0; at < text.size(); at += step) splitter.Feed(text.substr(at, step));
            splitter.Finish();
            EXPECT_EQ(lines, c.expected) << c.what << ", pieces of " << piece;
        }
    }
}

TEST_F(LogTab, ALogWrittenWithBareCarriageReturnsShowsOneEntryPerLine) {
    f.files.bytes[f.engine.logFileName] = "http://a/\rhttp://b/\rhttp://a/\r";
    f.files.pieceSize = 4;
    f.Create();
    EXPECT_EQ(f.controls.lstClosedWnd.items, (std::vector<std::string>{"http://a/", "http://b/"}));
}

TEST_F(LogTab, ALineCountsAsFarAsItsFirstNulAsTheListShowsIt) {
    const std::string log("http://a/\0one\r\nhttp://a/\0two\r\n\0tail\r\nhttp://b/\r\n", 48);
    f.files.bytes[f.engine.logFileName] = log;
    f.Create();
    // One entry per address shown, and no blank one.
    EXPECT_EQ(f.controls.lstClosedWnd.items, (std::vector<std::string>{"http://b/", "http://a/"}));
}

TEST_F(LogTab, UnreadableLogLeavesAnEmptyListAndRefreshKeepsWorking) {
    f.files.failOpen = true;
    f.Create();
    EXPECT_TRUE(f.controls.lstClosedWnd.items.empty());
    f.files.failOpen = false;
    Log() = {"http://late/"};
    f.window->cmdRefreshLog_Click();
    EXPECT_EQ(f.controls.lstClosedWnd.items, std::vector<std::string>{"http://late/"});
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST_F(LogTab, AddToExcludeCutsTheSiteAndRefusesDuplicates) {
    Log() = {"http://ads.example.com/pop/up.html", "http://whole.example", "http://EXCLUDED.example/x"};
    f.Create();
    f.controls.lstExclude.items = {"http://excluded.example"};
    auto& log = f.controls.lstClosedWnd;
    log.listIndex = 0;
    log.selected = {1, 2};
    f.window->cmdAddTo_Click();
    EXPECT_EQ(f.controls.lstExclude.items,
              (std::vector<std::string>{"http://excluded.example", "http://whole.example",
                                        "http://ads.example.com"}));
    EXPECT_EQ(f.messages.Texts(), std::vector<std::string>{"This is a duplicate entry and cannot be added."});
    EXPECT_EQ(f.messages.shown[0].icon, MessageIcon::Information);
    EXPECT_TRUE(f.controls.cmdApply.enabled);
}

class Notice : public ::testing::Test {
  protected:
    ConfigFixture f;
    void SetUp() override { f.Create(); }
    fakes::ManualTimer& AnimationTimer() { return *f.timers.live.back(); }
};

TEST_F(Notice, KilledAnimatesAndPlaysTheSoundEvenWhileHidden) {
    f.engine.events->Killed(0x55, "http://x/");
    EXPECT_EQ(f.sounds.played, std::vector<std::string>{"C:\\Program Files\\Velmora\\Arc.wav"});
    EXPECT_EQ(f.sounds.beeps, 0);
    EXPECT_EQ(AnimationTimer().Interval(), 250);
    EXPECT_EQ(AnimationTimer().Owner(), 0x1234);
    AnimationTimer().Fire();
    EXPECT_EQ(f.notifyIcon.calls.back().record.icon, Picture::TrayFrame0);
    EXPECT_FALSE(f.view.visible);
}

TEST_F(Notice, BeepInsteadOfSound) {
    f.controls.chkBeep.value = 1;
    f.window->chkBeep_Click();
    EXPECT_EQ(f.controls.chkPlaySound.value, 0);
    EXPECT_FALSE(f.controls.cmdSoundFile.enabled || f.controls.cmdTestSound.enabled);
    f.engine.events->Killed(1, "");
    EXPECT_TRUE(f.sounds.played.empty());
    EXPECT_EQ(f.sounds.beeps, 1);
    f.controls.chkPlaySound.value = 1;
    f.window->chkPlaySound_Click();
    EXPECT_EQ(f.controls.chkBeep.value, 0);
    EXPECT_TRUE(f.controls.cmdSoundFile.enabled && f.controls.cmdTestSound.enabled);
}

TEST_F(Notice, SoundWithoutFileIsSilentAndTestDisabled) {
    f.store.SetText(RootKey::CurrentUser, "Software\\Velmora\\Settings", "SoundFile", "");
    f.window->LoadAllSettings();
    EXPECT_FALSE(f.controls.cmdTestSound.enabled);
    f.engine.events->Killed(1, "");
    EXPECT_TRUE(f.sounds.played.empty());
    EXPECT_EQ(f.sounds.beeps, 0);
    EXPECT_EQ(f.timers.live.size(), 2u);  // the menu timer and the animation
}

TEST_F(Notice, SoundFileDialog) {
    f.window->cmdSoundFile_Click();  // cancelled
    ASSERT_EQ(f.fileDialog.requests.size(), 1u);
    EXPECT_EQ(f.fileDialog.requests[0].fileName, "C:\\Program Files\\Velmora\\Arc.wav");
    EXPECT_EQ(f.fileDialog.requests[0].title, "Select a Sound File");
    EXPECT_EQ(f.fileDialog.requests[0].filter, "WAV File|*.WAV");
    EXPECT_EQ(f.window->SoundFile(), "C:\\Program Files\\Velmora\\Arc.wav");
    EXPECT_TRUE(f.controls.cmdApply.enabled);
    f.fileDialog.answer = "C:\\sounds\\missing.wav";
    f.window->cmdSoundFile_Click();
    EXPECT_EQ(f.window->SoundFile(), "C:\\sounds\\missing.wav");
    f.window->cmdTestSound_Click();
    EXPECT_EQ(f.sounds.played.back(), "C:\\sounds\\missing.wav");
    f.window->SaveAllSettings();
    EXPECT_EQ(f.Stored("SoundFile"), "C:\\sounds\\missing.wav");
}

}  // namespace
}  // namespace velmora::config
