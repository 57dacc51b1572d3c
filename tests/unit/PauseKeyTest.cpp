/*
 * Drives the pause key through the hidden window: a keystroke message carrying a scan code reaches
 * the engine, which looks up the key's name and pauses the shared killer when that name matches
 * the pause-key setting. Each test starts from a killer made Started by a PopupController, with
 * Shift as the default key, and checks which keystrokes pause it.
 */
#include <gtest/gtest.h>

#include "engine/PauseKey.h"
#include "engine/PopupController.h"
#include "fakes/EngineFakes.h"

namespace velmora::engine {
namespace {

using fakes::EngineFixture;
using S = CurrentStatusEnum;

constexpr int kShiftScan = 0x2A;
constexpr int kF8Scan = 0x42;

// Packs a repeat count of 1 into the low bits, the scan code from bit 16 up, and bit 31 for a
// release; F8 pressed gives 0x420001.
intptr_t Keystroke(int scan, bool up = false) {
    intptr_t lParam = 1 | (static_cast<intptr_t>(scan) << 16);
    if (up) lParam |= intptr_t{1} << 31;
    return lParam;
}

class PauseKeyTest : public ::testing::Test {
  protected:
    PauseKeyTest() {
        // The fake keyboard names only these two scan codes; any other scan code has no name.
        fx.keyboard.names = {{kShiftScan, "Shift"}, {kF8Scan, "F8"}};
        // chkStopPop set to True makes the new killer start, so a press has something to pause.
        fx.SetSetting("chkStopPop", "True");
        int32_t type = 1;
        killer = PopupController(fx.engine).PopupInstance(0x1234, 0, type);
    }
    void Press(int scan, bool up = false) {
        fx.hiddenWindows.Send(kKeystrokeMessage, 0, Keystroke(scan, up));
    }

    EngineFixture fx;
    std::shared_ptr<Popup> killer;
};

TEST_F(PauseKeyTest, ThePauseKeyPausesAStartedKillerOnKeyDownOnly) {
    ASSERT_EQ(killer->CurrentStatus(), S::Started);
    Press(kShiftScan, /*up=*/true);
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
    Press(kF8Scan);
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
    fx.hiddenWindows.Send(0x100, 0, Keystroke(kShiftScan));  // another message number
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
    Press(kShiftScan);
    EXPECT_EQ(killer->CurrentStatus(), S::Paused);
}

TEST_F(PauseKeyTest, HoldingTheKeyDoesNotLengthenThePauseButARepeatAfterItPausesAgain) {
    Press(kShiftScan);
    fakes::ManualTimer* pause = fx.timers.live.back();
    // A press while already paused adds no pause timer, so the pause still ends when the first
    // timer fires.
    Press(kShiftScan);  // auto-repeat while paused
    EXPECT_EQ(fx.timers.live.back(), pause);
    pause->Fire();
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
    Press(kShiftScan);
    EXPECT_EQ(killer->CurrentStatus(), S::Paused);
}

TEST_F(PauseKeyTest, TheComparisonIgnoresCaseAndFollowsReset) {
    fx.SetSetting("Pause Key", "f8");
    // Reset rereads the pause key, so "f8" now matches the name "F8" and Shift no longer does.
    killer->Reset();
    Press(kShiftScan);
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
    Press(kF8Scan);
    EXPECT_EQ(killer->CurrentStatus(), S::Paused);
}

TEST_F(PauseKeyTest, AFailedKeyboardQueryOrANamelessKeyDoesNothing) {
    fx.keyboard.failState = true;
    Press(kShiftScan);
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
    fx.keyboard.failState = false;
    fx.engine.pauseKeyText = "";
    // Scan code 0x7F has no name in the fake keyboard, and even an empty pause-key text does not
    // match it.
    Press(0x7F);  // no name: never equals even an empty setting
    EXPECT_EQ(killer->CurrentStatus(), S::Started);
}

TEST_F(PauseKeyTest, WithoutTheSharedKillerTheKeyDoesNothing) {
    killer.reset();
    fx.engine.sharedKiller.reset();
    Press(kShiftScan);  // must not crash
    EXPECT_EQ(fx.engine.sharedKiller, nullptr);
}

TEST_F(PauseKeyTest, TheKeyNameBufferStaysInsideTwentyCharacters) {
    fx.keyboard.names[kShiftScan] = std::string(40, 'K');
    fx.engine.pauseKeyText = std::string(19, 'K');
    Press(kShiftScan);
    // The 40-character name is cut to 19 characters, which then equals the 19-character setting.
    EXPECT_EQ(killer->CurrentStatus(), S::Paused);  // the name is cut to 19 characters
}

}  // namespace
}  // namespace velmora::engine
