// A store that fails one call, for every call of an engine's start-up, ticks, reset and end: every
// reader falls back, nothing escapes but the automation errors that reach clients, the user's own frames
// are never closed, and the store keeps what the engine does not own.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/PopupController.h"
#include "fakes/EngineFakes.h"
#include "shared/Schema.h"

namespace velmora::engine {
namespace {

using fakes::EngineFixture;

// What one run records: the store calls it made, and whether a close was posted to the user's
// frame or to the ad frame.
struct Outcome {
    int storeCalls = 0;
    bool usersFrameClosed = false;
    bool popupClosed = false;
};

// Only AutomationError is swallowed; any other exception leaves the call and fails the test.
template <typename Call>
void ClientCall(Call&& call) {
    try {
        call();
    } catch (const AutomationError&) {
        // Reaches the client as an automation error: allowed.
    }
}

// Settings of the engine plus one exclusion and a last URL; the exclusion must read the same after
// every run.
void FillStore(fakes::MemoryRegistryStore& store) {
    using namespace schema;
    store.SetText(kStoreRoot, std::string(kSettingsKey), std::string(kTxtSpeed), "100");
    store.SetText(kStoreRoot, std::string(kSettingsKey), std::string(kTxtPause), "300");
    store.SetText(kStoreRoot, std::string(kSettingsKey), std::string(kChkStopPop), "True");
    store.SetText(kStoreRoot, std::string(kSettingsKey), std::string(kStartup), "Manual");
    store.SetText(kStoreRoot, std::string(kExcludeKey), "0", "http://safe.example");
    store.SetText(kStoreRoot, std::string(kTopKey), std::string(kLastUrl), "http://ad.example");
}

// The user's frame opens before the controller starts and the ad frame after it, then three timer
// rounds, a reset, one more round and the release.
Outcome RunScenario(int failCall) {
    EngineFixture fx;
    FillStore(fx.store);
    fx.store.failCall = failCall;
    fx.engine.hiddenWindowHandle = 0x7770;
    Outcome outcome;
    const WindowHandle users = fx.desktop.Open("IEFrame", "Mine - Microsoft Internet Explorer");
    PopupController controller(fx.engine);
    int32_t type = kBrowserClient;
    std::shared_ptr<Popup> popup;
    ClientCall([&] { popup = controller.PopupInstance(users, 0, type); });
    const WindowHandle ad = fx.desktop.Open("IEFrame", "Ad - Microsoft Internet Explorer");
    for (int tick = 0; tick < 3; ++tick) {
        // Each round fires every running timer once.
        for (fakes::ManualTimer* timer : fx.timers.live) {
            if (timer->Running()) timer->Fire();
        }
    }
    if (popup) ClientCall([&] { popup->Reset(); });
    for (fakes::ManualTimer* timer : fx.timers.live) {
        if (timer->Running()) timer->Fire();
    }
    type = kBrowserClient;
    ClientCall([&] { controller.Release(users, 0, type); });
    outcome.storeCalls = fx.store.calls;
    // A frame counts as closed when its handle is among the posted messages.
    const auto posted = fx.desktop.Posted();
    outcome.usersFrameClosed = std::find(posted.begin(), posted.end(), users) != posted.end();
    outcome.popupClosed = std::find(posted.begin(), posted.end(), ad) != posted.end();
    EXPECT_EQ(fx.store.Text(schema::kStoreRoot, std::string(schema::kExcludeKey), "0"),
              std::optional<std::string>("http://safe.example"))
        << "failing call " << failCall;
    return outcome;
}

TEST(StoreFaultTest, EveryFailingCallOfAStartTicksResetAndEndIsSurvived) {
    // The clean run's call count bounds the sweep: each k from 1 to it makes exactly that store
    // call fail.
    const Outcome clean = RunScenario(0);
    ASSERT_TRUE(clean.popupClosed) << "the scenario closes the popup when nothing fails";
    ASSERT_FALSE(clean.usersFrameClosed);
    ASSERT_GT(clean.storeCalls, 10);
    for (int k = 1; k <= clean.storeCalls; ++k) {
        const Outcome faulty = RunScenario(k);
        EXPECT_FALSE(faulty.usersFrameClosed) << "failing call " << k << " closed the user's own frame";
    }
}

}  // namespace
}  // namespace velmora::engine
