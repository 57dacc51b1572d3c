// The killer's events as connected clients receive them: order, the status already changed inside the
// handler, the end of a pause, Reset, and several sinks of which some misbehave.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::enginetest {
namespace {

using OspryEvents = EngineFixture;

std::vector<std::pair<DISPID, LONG>> IdsAndStatuses(const EventSink& sink) {
    std::vector<std::pair<DISPID, LONG>> result;
    for (const ReceivedEvent& event : sink.Events()) result.emplace_back(event.id, event.statusInHandler);
    return result;
}

TEST_F(OspryEvents, TransitionsRaiseTheirEventsAfterTheStatusChanged) {
    BrowserFrame frame(kUntitledCaption);
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(frame.Handle32(), kConfigManagerClient), S_OK);
    ConnectedSink sink(client.Popup(), "sink");
    ASSERT_EQ(sink.Connected(), S_OK);
    ASSERT_EQ(Put(client.Popup(), L"PauseInterval", com::LongValue(300)), S_OK);

    ASSERT_EQ(Call(client.Popup(), L"StopKiller"), S_OK);  // already stopped: no event
    ASSERT_EQ(Call(client.Popup(), L"StartKiller"), S_OK);
    ASSERT_EQ(Call(client.Popup(), L"StartKiller"), S_OK);  // already started: no event
    ASSERT_EQ(Call(client.Popup(), L"PauseKiller"), S_OK);
    ASSERT_EQ(Call(client.Popup(), L"PauseKiller"), S_OK);  // a pause is never extended
    ASSERT_TRUE(PumpUntil([&] { return sink->Count(kEventStarted) == 2; }, 5000)) << "the pause did not end";
    ASSERT_EQ(Call(client.Popup(), L"StopKiller"), S_OK);
    ASSERT_EQ(Call(client.Popup(), L"Reset"), S_OK);

    const std::vector<std::pair<DISPID, LONG>> expected{{kEventStarted, kStatusStarted},
                                                        {kEventPaused, kStatusPaused},
                                                        {kEventStarted, kStatusStarted},
                                                        {kEventStopped, kStatusStopped},
                                                        {kEventReset, kStatusStopped}};
    EXPECT_EQ(IdsAndStatuses(*sink), expected);
}

// The connections of the Popup's event point, counted with Skip. Wine's proxy of IEnumConnections::Next
// now and then answers a garbage HRESULT when it carries a sink of this process back (in about one run in
// ten), and a count needs no sink.
ULONG CountConnections(IDispatch* popup) {
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(popup->QueryInterface(IID_PPV_ARGS(&container)), S_OK);
    if (!container) return 0;
    ComPtr<IEnumConnectionPoints> points;
    EXPECT_EQ(container->EnumConnectionPoints(&points), S_OK);
    ComPtr<IConnectionPoint> point;
    ULONG fetched = 0;
    if (!points || points->Next(1, &point, &fetched) != S_OK) return 0;
    ComPtr<IEnumConnections> connections;
    EXPECT_EQ(point->EnumConnections(&connections), S_OK);
    ULONG listed = 0;
    while (connections && connections->Skip(1) == S_OK) ++listed;
    return listed;
}

TEST_F(OspryEvents, SinksAreCalledInAdviseOrderAndAFailingOrLeavingSinkSparesTheOthers) {
    BrowserFrame frame(kUntitledCaption);
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(frame.Handle32(), kConfigManagerClient), S_OK);
    std::vector<std::string> journal;
    ConnectedSink gone(client.Popup(), "gone", &journal);
    ConnectedSink leaving(client.Popup(), "leaving", &journal);
    ConnectedSink staying(client.Popup(), "staying", &journal);
    for (const ConnectedSink* sink : {&gone, &leaving, &staying}) ASSERT_EQ(sink->Connected(), S_OK);
    gone->FailAllCalls();
    // Unadvising from inside the event must not disturb the delivery that is under way.
    leaving->SetHook([](EventSink& self, DISPID) { EXPECT_EQ(self.Disconnect(), S_OK); });

    EXPECT_EQ(CountConnections(client.Popup()), 3u);

    ASSERT_EQ(Call(client.Popup(), L"StartKiller"), S_OK);
    ASSERT_EQ(Call(client.Popup(), L"StopKiller"), S_OK);

    const std::vector<std::string> expected{"leaving:2", "staying:2", "staying:3"};
    EXPECT_EQ(journal, expected);
}

TEST_F(OspryEvents, IsRunningAsksTheClientsControllerForItsCount) {
    // No "IEFrame" open, so that a browser's Release can take the count below 1 without ending the engine.
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(1, kOtherClient), S_OK);
    IDispatch* controller = client.Controller();

    EXPECT_FALSE(GetBool(client.Popup(), L"IsRunning", {com::ObjectValue(controller)}));
    ASSERT_EQ(Call(client.Popup(), L"StartKiller"), S_OK);
    EXPECT_TRUE(GetBool(client.Popup(), L"IsRunning", {com::ObjectValue(controller)}));
    ASSERT_EQ(Call(client.Popup(), L"PauseKiller"), S_OK);
    EXPECT_TRUE(GetBool(client.Popup(), L"IsRunning", {com::ObjectValue(controller)}));

    ASSERT_EQ(client.Release(1, kToolbarClient), S_OK);
    ASSERT_EQ(client.RefCount(), -1);
    EXPECT_FALSE(GetBool(client.Popup(), L"IsRunning", {com::ObjectValue(controller)}))
        << "a controller that counts no client";

    CallOutcome nothing =
        Invoke(client.Popup(), L"IsRunning", DISPATCH_PROPERTYGET, {com::ObjectValue(nullptr)});
    ASSERT_TRUE(nothing.error.has_value());
    EXPECT_EQ(nothing.error->Number(), 91);
}

TEST_F(OspryEvents, PauseSettingOutOfRangeMakesResetFailWithOverflow) {
    BrowserFrame frame(kUntitledCaption);
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(frame.Handle32(), kConfigManagerClient), S_OK);
    ConnectedSink sink(client.Popup(), "sink");
    ASSERT_EQ(sink.Connected(), S_OK);

    {
        ScopedStoreText tooLong(kSettingsKey, "txtPause", "99999");
        CallOutcome reset = Invoke(client.Popup(), L"Reset", DISPATCH_METHOD, {});
        EXPECT_EQ(reset.hr, DISP_E_EXCEPTION);
        ASSERT_TRUE(reset.error.has_value());
        EXPECT_EQ(reset.error->Number(), 6);
        EXPECT_EQ(reset.error->Description(), "Overflow");
        EXPECT_EQ(sink->Count(kEventReset), 0u) << "a failed Reset raises nothing";
    }

    ScopedStoreText valid(kSettingsKey, "txtPause", "1234");
    EXPECT_EQ(Call(client.Popup(), L"Reset"), S_OK);
    EXPECT_EQ(GetLong(client.Popup(), L"PauseInterval"), 1234);
    EXPECT_EQ(sink->Count(kEventReset), 1u);
}

constexpr wchar_t kChildReadyEvent[] = L"VelmoraEngineSuiteSinkChildReady";

// Not a test of its own: the client process that the next test starts and kills once its sink is connected.
TEST(OspryEventsChild, DISABLED_ConnectASinkAndWaitToBeKilled) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EngineClient client;
    ASSERT_EQ(client.Instance(1, kOtherClient), S_OK);
    ConnectedSink sink(client.Popup(), "child");
    ASSERT_EQ(sink.Connected(), S_OK);
    win32::UniqueKernelHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, kChildReadyEvent));
    ASSERT_TRUE(ready);
    SetEvent(ready.Get());
    PumpFor(60000);
}

// Starts this program again as a client that connects a sink and waits; returns once it is connected.
win32::UniqueKernelHandle StartSinkChild() {
    win32::UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, kChildReadyEvent));
    ResetEvent(ready.Get());
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = std::wstring(L"\"") + self +
                               L"\" --gtest_also_run_disabled_tests"
                               L" --gtest_filter=OspryEventsChild.DISABLED_ConnectASinkAndWaitToBeKilled";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;  // the child's report is not this suite's
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child)) {
        ADD_FAILURE() << "the child client did not start";
        return {};
    }
    win32::UniqueKernelHandle process(child.hProcess);
    CloseHandle(child.hThread);
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(ready.Get(), 0) == WAIT_OBJECT_0; }, 20000))
        << "the child client did not connect its sink";
    return process;
}

TEST_F(OspryEvents, SinksOfClientsThatDiedAreDroppedAndTheLivingOnesStillGetTheirEvents) {
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(1, kOtherClient), S_OK);
    for (int i = 0; i < 3; ++i) {
        win32::UniqueKernelHandle child = StartSinkChild();
        ASSERT_TRUE(child);
        TerminateProcess(child.Get(), 1);
        ASSERT_EQ(WaitForSingleObject(child.Get(), 10000), WAIT_OBJECT_0);
    }

    ConnectedSink sink(client.Popup(), "living");
    ASSERT_EQ(sink.Connected(), S_OK);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Call(client.Popup(), L"StartKiller"), S_OK);
        EXPECT_EQ(Call(client.Popup(), L"StopKiller"), S_OK);
    }
    EXPECT_EQ(sink->Count(kEventStarted), 3u);
    EXPECT_EQ(sink->Count(kEventStopped), 3u);
    EXPECT_EQ(CountConnections(client.Popup()), 1u) << "only the living sink stays connected";
    EXPECT_TRUE(GetBool(client.Popup(), L"TestPopupKiller"));
}

}  // namespace
}  // namespace velmora::enginetest
