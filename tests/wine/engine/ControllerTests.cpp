// The controller as its two kinds of client use it: counting, the configuration manager flag, the one
// shared Popup, automation errors, and the end of the engine process.
#include "EngineFixture.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::enginetest {
namespace {

using OspryController = EngineFixture;

// The SCODE a client sees for automation error 457: the low word, 0x1C9, is 457, so the raw
// EXCEPINFO field can be compared without converting it back to a number.
constexpr HRESULT kError457 = static_cast<HRESULT>(0x800A01C9);

// Compares COM identities, not pointers: each object is asked for IUnknown and the two identity
// pointers are compared, so two interface pointers or proxies on the one Popup count as the same
// object; a null argument or a failed QueryInterface gives false.
bool SameObject(IDispatch* a, IDispatch* b) {
    ComPtr<IUnknown> identityA;
    ComPtr<IUnknown> identityB;
    return a != nullptr && b != nullptr && SUCCEEDED(a->QueryInterface(IID_PPV_ARGS(&identityA))) &&
           SUCCEEDED(b->QueryInterface(IID_PPV_ARGS(&identityB))) && identityA == identityB;
}

// One engine's whole life: a toolbar and a configuration manager register against the same frame,
// the count rises to 2 and falls back, and the toolbar's release brings it to exactly 0, which
// ends the process.
TEST_F(OspryController, CountsBothKindsOfClientAndEndsAtTheLastBrowserRelease) {
    // Set after the fixture's quiet "False", so this test alone starts with the killer on.
    ScopedStoreText stopPop(kSettingsKey, "chkStopPop", "True");
    BrowserFrame frame(kUntitledCaption);
    EngineClient& toolbar = NewClient();
    EngineClient& manager = NewClient();

    ASSERT_EQ(toolbar.Instance(frame.Handle32(), kToolbarClient), S_OK);
    EXPECT_EQ(toolbar.RefCount(), 1);
    EXPECT_FALSE(toolbar.ConfigStatus());
    EXPECT_EQ(toolbar.Status(), kStatusStarted)
        << "\"chkStopPop\" True starts the killer for the first browser";

    // The same frame handle as the toolbar; the count still rises, so it is kept per engine, not
    // per window.
    ASSERT_EQ(manager.Instance(frame.Handle32(), kConfigManagerClient), S_OK);
    EXPECT_EQ(toolbar.RefCount(), 2) << "the count is engine-wide";
    EXPECT_TRUE(toolbar.ConfigStatus());
    EXPECT_TRUE(SameObject(toolbar.Popup(), manager.Popup())) << "every client gets the one Popup";

    ASSERT_EQ(manager.Release(frame.Handle32(), kConfigManagerClient), S_OK);
    EXPECT_EQ(manager.RefCount(), 1);
    EXPECT_FALSE(manager.ConfigStatus());

    // The toolbar's frame is still open: 1 frame - 1 = 0. The engine answers this call, then ends.
    win32::UniqueKernelHandle engine = OpenEngineProcess();
    // Opened before the last release, while the process can still be found by name.
    ASSERT_TRUE(engine);
    EXPECT_EQ(toolbar.Release(frame.Handle32(), kToolbarClient), S_OK) << "the ending call succeeded";
    // WaitForExit pumps messages while it waits, with one second as the limit here.
    EXPECT_TRUE(WaitForExit(engine, 1000)) << "the engine outlived its last client";
    // Read only after the process has ended, so the value is what the engine wrote back on its way
    // out.
    EXPECT_EQ(ReadStoreText(kSettingsKey, "chkStopPop"), std::optional<std::string>("True"))
        << "a running killer is saved as on";
}

// A zero handle raises error 457 with the collection's duplicate-key text, yet the earlier
// registration stays and the engine goes on serving.
TEST_F(OspryController, ZeroWindowHandleIsError457AndTheEngineGoesOn) {
    BrowserFrame frame(kUntitledCaption);
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(frame.Handle32(), kToolbarClient), S_OK);

    CallOutcome outcome;
    EXPECT_EQ(client.Instance(0, kToolbarClient, &outcome), DISP_E_EXCEPTION);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->Number(), 457);
    EXPECT_EQ(outcome.error->Source(), "PopupController");
    EXPECT_EQ(outcome.error->Description(),
              "This key is already associated with an element of this collection");

    EXPECT_EQ(client.RefCount(), 1) << "the failed call counts nothing";
    // A call on the Popup after the error shows the engine process is still serving.
    EXPECT_TRUE(GetBool(client.Popup(), L"TestPopupKiller"));
}

// Calls the raw IDispatch, so the EXCEPINFO is seen as the server filled it, before any conversion
// to an AutomationError.
TEST_F(OspryController, ErrorNumberReachesTheClientAsAutomationScode) {
    EngineClient& client = NewClient();
    com::ExcepInfo info;
    int32_t type = kToolbarClient;
    const HRESULT hr = com::InvokeByName(client.Controller(), L"PopupInstance", DISPATCH_METHOD,
                                         {com::LongValue(0), com::LongValue(0), com::LongReference(&type)},
                                         nullptr, info.Get());
    ASSERT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_EQ((*info).scode, kError457);
    // EXCEPINFO carries an error in either wCode or scode; wCode 0 means scode holds it.
    EXPECT_EQ((*info).wCode, 0);
}

// With no IEFrame window, each browser Release recounts frames to 0 and subtracts 1, so the count
// can go negative; the engine ends only when a Release lands on exactly 0.
TEST_F(OspryController, MoreReleasesThanInstancesLeaveTheEngineRunning) {
    // No "IEFrame" is open: a browser's Release recounts to 0 frames - 1.
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(1, kToolbarClient), S_OK);
    ASSERT_EQ(client.Release(1, kToolbarClient), S_OK);
    // 0 frames - 1 = -1, not 0, so the engine stays.
    EXPECT_EQ(client.RefCount(), -1);
    ASSERT_EQ(client.Release(1, kToolbarClient), S_OK);
    // The toolbar's release recounts to -1 again; the configuration manager's release then takes
    // it to -2.
    ASSERT_EQ(client.Release(1, kConfigManagerClient), S_OK);
    EXPECT_EQ(client.RefCount(), -2);
    EXPECT_TRUE(GetBool(client.Popup(), L"TestPopupKiller")) << "a negative count keeps the engine";

    // Back up to exactly 0 through Release: then it ends.
    win32::UniqueKernelHandle engine = OpenEngineProcess();
    // Each other-client Instance adds one: -2, -1, 0, 1; passing 0 through Instance does not end
    // the engine.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(client.Instance(1, kOtherClient), S_OK);
    EXPECT_EQ(client.RefCount(), 1);
    // From 1 to exactly 0: the ending Release; its result is not asserted.
    client.Release(1, kOtherClient);
    EXPECT_TRUE(WaitForExit(engine, 10000));
}

// Without a running killer the engine stays while any object it served is held, and ends when the
// last one goes.
TEST_F(OspryController, ServerWithoutAKillerEndsWhenItsLastObjectIsDropped) {
    EngineClient& controllerOnly = NewClient();
    HRESULT hr = E_FAIL;
    ComPtr<IDispatch> configControl = com::CreateByProgId(kConfigControlProgId, CLSCTX_LOCAL_SERVER, &hr);
    ASSERT_EQ(hr, S_OK);
    win32::UniqueKernelHandle engine = OpenEngineProcess();
    ASSERT_TRUE(engine);
    // Closing a configuration manager that is not there is no error.
    EXPECT_EQ(Call(configControl.Get(), L"CloseConfigManager"), S_OK);
    EXPECT_EQ(controllerOnly.RefCount(), 0);

    // Drop releases the client's objects; PumpFor then gives the engine 300 ms in which it could
    // end.
    controllerOnly.Drop();
    PumpFor(300);
    EXPECT_EQ(WaitForSingleObject(engine.Get(), 0), WAIT_TIMEOUT)
        << "the ConfigControl still holds the server";
    configControl.Reset();
    EXPECT_TRUE(WaitForExit(engine, 10000)) << "a server with no object and no killer must end";
}

TEST_F(OspryController, HiddenWindowBelongsToTheEngineAndIsNeverShown) {
    BrowserFrame frame(kUntitledCaption);
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(frame.Handle32(), kToolbarClient), S_OK);
    HWND hidden = FindWindowA(kHiddenWindowClass, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(IsWindowVisible(hidden));
    DWORD owner = 0;
    GetWindowThreadProcessId(hidden, &owner);
    win32::UniqueKernelHandle engine = OpenEngineProcess();
    ASSERT_TRUE(engine);
    EXPECT_EQ(owner, GetProcessId(engine.Get()));
}

}  // namespace
}  // namespace velmora::enginetest
