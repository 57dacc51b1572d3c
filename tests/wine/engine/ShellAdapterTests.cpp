// The adapters Ospry.exe provides for the core, in this process: the Velmtime timer on window and thread
// timers, and the hidden window whose procedure runs the core's handler before the previous procedure.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/win32/server/Win32HiddenWindowFactory.h"
#include "engine/win32/server/Win32NewWindowNotifier.h"
#include "engine/win32/server/Win32TimerFactory.h"
#include "shared/win32/HandleConversion.h"

namespace velmora::enginetest {
namespace {

using engine::server::Win32HiddenWindowFactory;
using engine::server::Win32NewWindowNotifierFactory;
using engine::server::Win32TimerFactory;

// A window to own a window timer, with no WS_VISIBLE style and zero size.
class OwnerWindow {
  public:
    OwnerWindow() {
        handle_.Reset(CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr));
    }
    WindowHandle Handle() const { return win32::FromHwnd(handle_.Get()); }

  private:
    win32::UniqueHwnd handle_;
};

// name becomes the instance suffix in test names; ownedByWindow chooses between a window timer and
// a thread timer.
struct TimerCase {
    const char* name;
    bool ownedByWindow;
};

class OspryTimer : public ::testing::TestWithParam<TimerCase> {
  protected:
    // 0 stands for no owner window, which gives the thread-timer case.
    WindowHandle Owner() const { return GetParam().ownedByWindow ? owner_.Handle() : 0; }

    Win32TimerFactory factory_;
    // Created for both parameters, but handed to the timer only when ownedByWindow is set.
    OwnerWindow owner_;
};

TEST_P(OspryTimer, FiresUntilStoppedAndNeverAfter) {
    std::unique_ptr<Timer> timer = factory_.CreateTimer();
    int fired = 0;
    timer->SetFiredHandler([&](int32_t) { ++fired; });
    timer->SetInterval(20);
    timer->StartTimer(Owner());
    // Three ticks at 20 ms must arrive within 3 s of pumping, which shows the timer repeats rather
    // than firing once.
    ASSERT_TRUE(PumpUntil([&] { return fired >= 3; }, 3000));
    timer->StopTimer();
    const int atStop = fired;
    // Pumping for 150 ms, more than seven intervals, gives a stopped timer room to misfire.
    PumpFor(150);
    EXPECT_EQ(fired, atStop);

    // Ticks that fell due while nobody pumped are not delivered once the timer is gone.
    timer->StartTimer(Owner());
    // No messages are pumped during the sleep, so about five 20 ms ticks fall due with nothing
    // taking them.
    Sleep(100);
    // Destroying the timer must drop those due ticks, so the pumping that follows delivers nothing
    // to the handler.
    timer.reset();
    PumpFor(150);
    EXPECT_EQ(fired, atStop);
}

TEST_P(OspryTimer, HandlerMayReleaseItsOwnTimer) {
    std::unique_ptr<Timer> timer = factory_.CreateTimer();
    int fired = 0;
    // The handler captures timer by reference and resets it from inside its own call, so the timer
    // is destroyed while it is delivering.
    timer->SetFiredHandler([&](int32_t) {
        ++fired;
        timer.reset();  // as the end of a pause does
    });
    timer->SetInterval(0);  // below 1 ms: still a timer that fires
    timer->StartTimer(Owner());
    ASSERT_TRUE(PumpUntil([&] { return fired > 0; }, 3000));
    PumpFor(100);
    // Exactly one call: the destroyed timer must not fire again even with an interval of 0.
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST_P(OspryTimer, RestartTakesTheNewInterval) {
    std::unique_ptr<Timer> timer = factory_.CreateTimer();
    int fired = 0;
    timer->SetFiredHandler([&](int32_t) { ++fired; });
    timer->SetInterval(10000);
    // Started at 10000 ms; the interval is changed to 20 ms only after the start.
    timer->StartTimer(Owner());
    timer->SetInterval(20);
    // Interval() reports the new value at once, even though the running timer goes on with the old
    // one.
    EXPECT_EQ(timer->Interval(), 20);
    PumpFor(200);
    // In 200 ms a 10000 ms timer cannot fire, which shows the change did not reach the running
    // timer.
    EXPECT_EQ(fired, 0) << "a running timer keeps its interval";
    // Starting again picks up the 20 ms interval, so a tick now arrives well within 3 s.
    timer->StartTimer(Owner());
    EXPECT_TRUE(PumpUntil([&] { return fired > 0; }, 3000));
}

INSTANTIATE_TEST_SUITE_P(Owners, OspryTimer,
                         ::testing::Values(TimerCase{"WindowTimer", true}, TimerCase{"ThreadTimer", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OspryHiddenWindow, HandlerSeesEveryMessageBeforeThePreviousProcedure) {
    struct Seen {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Seen> seen;
    Win32HiddenWindowFactory factory;
    std::unique_ptr<HiddenWindow> window =
        factory.Create([&](uint32_t message, uintptr_t wParam, intptr_t lParam) {
            seen.push_back({message, wParam, lParam});
        });
    ASSERT_NE(window, nullptr);
    HWND handle = win32::ToHwnd(window->Handle());
    char className[32] = {};
    GetClassNameA(handle, className, sizeof(className));
    EXPECT_STREQ(className, kHiddenWindowClass);
    EXPECT_FALSE(IsWindowVisible(handle));
    // Its parent is the desktop, so it is a top-level window rather than a child of some other
    // window.
    EXPECT_EQ(GetAncestor(handle, GA_PARENT), GetDesktopWindow()) << "a top-level window";

    constexpr intptr_t kKeyDown = 0x002A0001;
    // Posted, so it reaches the window only while PumpUntil pumps the queue.
    PostMessageA(handle, 0x102, 'x', kKeyDown);
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty() && seen.back().message == 0x102; }, 2000));
    EXPECT_EQ(seen.back().lParam, kKeyDown);

    // The previous procedure still answers: the caption comes from it.
    seen.clear();
    char caption[32] = {};
    // GetWindowTextA is answered by the previous procedure, which returns the 12-character class
    // name as caption.
    EXPECT_EQ(GetWindowTextA(handle, caption, sizeof(caption)), 12);
    EXPECT_STREQ(caption, kHiddenWindowClass);
    // The handler saw the request first, even though the caption came from the previous procedure.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().message, static_cast<uint32_t>(WM_GETTEXT));

    window.reset();
    // Releasing the adapter destroys its window.
    EXPECT_FALSE(IsWindow(handle));
}

// Notices arrive in the order of creation, so once a later window is heard of, an earlier one that was
// not will never be.
TEST(OspryNewWindowNotifier, TellsOfTopLevelWindowsOnlyAndNothingOnceStopped) {
    Win32NewWindowNotifierFactory factory;
    std::unique_ptr<NewWindowNotifier> notifier = factory.CreateNotifier();
    // The witness listens too, so once it has heard of a window its notice has been processed, and
    // the other notifier's silence about that window counts.
    std::unique_ptr<NewWindowNotifier> witness = factory.CreateNotifier();
    std::vector<WindowHandle> heard;
    std::vector<WindowHandle> witnessed;
    notifier->SetCreatedHandler([&](WindowHandle window) { heard.push_back(window); });
    witness->SetCreatedHandler([&](WindowHandle window) { witnessed.push_back(window); });
    ASSERT_TRUE(notifier->Listen());
    ASSERT_TRUE(witness->Listen());
    auto heardOf = [](const std::vector<WindowHandle>& list, const OwnerWindow& window) {
        return std::find(list.begin(), list.end(), window.Handle()) != list.end();
    };

    OwnerWindow topLevel;
    // The first top-level window must be heard of within 3 s of pumping.
    ASSERT_TRUE(PumpUntil([&] { return heardOf(heard, topLevel); }, 3000));
    win32::UniqueHwnd child(CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10,
                                            win32::ToHwnd(topLevel.Handle()), nullptr,
                                            GetModuleHandleA(nullptr), nullptr));
    ASSERT_TRUE(child);
    OwnerWindow later;
    // Once the later window is heard of, a notice for the child created before it would already
    // have arrived.
    ASSERT_TRUE(PumpUntil([&] { return heardOf(heard, later); }, 3000));
    EXPECT_EQ(std::count(heard.begin(), heard.end(), win32::FromHwnd(child.Get())), 0) << "a child window";
    // Exactly one notice for topLevel, so a window is not reported twice.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), topLevel.Handle()), 1);

    notifier->StopListening();
    const size_t atStop = heard.size();
    OwnerWindow afterStop;
    // The witness hearing of afterStop shows its notice was processed, so the stopped notifier
    // really got nothing.
    ASSERT_TRUE(PumpUntil([&] { return heardOf(witnessed, afterStop); }, 3000));
    EXPECT_EQ(heard.size(), atStop);

    // Listening again, and a release while a notice is queued: nothing arrives for the released one.
    ASSERT_TRUE(notifier->Listen());
    // Created while the notifier listens, but no pumping happens before the notifier is released,
    // so its notice is still queued.
    OwnerWindow queued;
    notifier.reset();
    OwnerWindow last;
    // The witness hearing of last shows the queued notices were processed; heard must not have
    // grown from them.
    ASSERT_TRUE(PumpUntil([&] { return heardOf(witnessed, last); }, 3000));
    EXPECT_EQ(heard.size(), atStop);
}

}  // namespace
}  // namespace velmora::enginetest
