// The real Osprycon.exe, its loader and the engine's "RunOnly" mode, driven late-bound by ProgID as the
// toolbar, the engine and the log-on entry drive them. Osprycon.exe and Ospry.exe are registered.
#include "shared/win32/WinInclude.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Automation.h"
#include "ConfigResources.h"
#include "EngineClient.h"
#include "Programs.h"
#include "StoreText.h"
#include "shared/Schema.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::configtest {
namespace {

using Microsoft::WRL::ComPtr;
using winetest::PumpUntil;
namespace schema = velmora::schema;

using winetest::kEngineExe;
using winetest::kManagerExe;

// True when no process with this executable name is found; the setup, teardown and tests all read
// this to tell whether a manager or engine is still alive.
bool NoneRunning(const wchar_t* exe) {
    return winetest::ProcessIdsNamed(exe).empty();
}

// Polls through PumpUntil until no such process remains or timeoutMs passes; SetUp asserts on the
// result, and TearDown ignores it.
bool WaitNoneRunning(const wchar_t* exe, DWORD timeoutMs) {
    return PumpUntil([exe] { return NoneRunning(exe); }, timeoutMs);
}

// CLSCTX_LOCAL_SERVER asks COM for the out-of-process server, so this starts a manager when none
// runs or reaches the one that does; the HRESULT is dropped, so a failure shows only as a null
// pointer.
ComPtr<IDispatch> CreateControl() {
    HRESULT hr = S_OK;
    return com::CreateByProgId(L"Osprycon.ConfigControl", CLSCTX_LOCAL_SERVER, &hr);
}

// nShowType goes by reference (LongReference) to match a ByRef Long parameter; the call's HRESULT
// is handed back through result when asked for, and any failure gives null.
ComPtr<IDispatch> ConfigInstance(IDispatch* control, int32_t nShowType, HRESULT* result = nullptr) {
    winetest::Variant config;
    const HRESULT hr = com::InvokeByName(control, L"ConfigInstance", DISPATCH_METHOD,
                                         {com::LongReference(&nShowType)}, config.Put(), nullptr);
    if (result != nullptr) *result = hr;
    return SUCCEEDED(hr) ? config.ToDispatch() : nullptr;
}

HRESULT Get(IDispatch* object, const wchar_t* name, winetest::Variant& value) {
    return com::InvokeByName(object, name, DISPATCH_PROPERTYGET, {}, value.Put(), nullptr);
}

// The handle comes back as a 32-bit Long and is widened through intptr_t to rebuild the HWND; null
// when the get fails or the value is not a Long.
HWND ConfigHwnd(IDispatch* config) {
    winetest::Variant value;
    LONG hwnd = 0;
    if (FAILED(Get(config, L"ConfigHwnd", value)) || !value.ToLong(hwnd)) return nullptr;
    return reinterpret_cast<HWND>(static_cast<intptr_t>(hwnd));
}

class OspryconServer : public ::testing::Test {
  protected:
    // The whole HKCU Velmora tree is deleted so no setting from an earlier test leaks in, and a
    // leftover manager would fail the test, because a new control would share its state.
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora");
        ASSERT_TRUE(WaitNoneRunning(kManagerExe, 10000)) << "a configuration manager of an earlier test runs";
    }
    // ReleaseConfig through a fresh control ends the manager for every client, as the second test
    // shows; the waits afterwards give both processes up to ten seconds each.
    void TearDown() override {
        // Whatever is left ends here, so that the next test starts a fresh process.
        if (!NoneRunning(kManagerExe)) {
            if (auto control = CreateControl()) {
                com::InvokeByName(control.Get(), L"ReleaseConfig", DISPATCH_METHOD, {}, nullptr, nullptr);
            }
        }
        WaitNoneRunning(kManagerExe, 10000);
        WaitNoneRunning(kEngineExe, 10000);
    }
};

TEST_F(OspryconServer, ShowTypesAndTheAboutTab) {
    auto control = CreateControl();
    ASSERT_TRUE(control);
    auto config = ConfigInstance(control.Get(), 2);
    ASSERT_TRUE(config);
    // Show type 2 loads the window but leaves it hidden.
    HWND window = ConfigHwnd(config.Get());
    ASSERT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));
    HWND tab = GetDlgItem(window, IDC_TAB);
    ConfigInstance(control.Get(), 3);
    EXPECT_TRUE(IsWindowVisible(window));
    // Show type 3 shows the window and selects tab index 5, the About tab.
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 5);
    SendMessageA(tab, TCM_SETCURSEL, 2, 0);
    ConfigInstance(control.Get(), 1);
    // Show type 1 shows the window but keeps the tab the user picked, so the index 2 set above
    // survives.
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
    // Once the window is visible, none of these show types hides it, not even 2, which left the
    // fresh window hidden.
    for (int32_t other : {2, 0, 7}) {
        ConfigInstance(control.Get(), other);
        EXPECT_TRUE(IsWindowVisible(window)) << other;
    }
    // A visible window keeps the process; the close box only hides it.
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(window); }, 5000));
    EXPECT_FALSE(NoneRunning(kManagerExe));
}

TEST_F(OspryconServer, TwoClientsShareOneConfigAndReleaseConfigEndsItForBoth) {
    auto first = CreateControl();
    auto second = CreateControl();
    ASSERT_TRUE(first && second);
    auto config1 = ConfigInstance(first.Get(), 2);
    auto config2 = ConfigInstance(second.Get(), 1);
    ASSERT_TRUE(config1 && config2);
    // COM identity is compared through IUnknown, since only that interface is bound to give the
    // same pointer for the same object.
    ComPtr<IUnknown> identity1, identity2;
    config1.As(&identity1);
    config2.As(&identity2);
    EXPECT_EQ(identity1.Get(), identity2.Get());
    HWND window = ConfigHwnd(config1.Get());
    EXPECT_EQ(window, ConfigHwnd(config2.Get()));
    // Both clients reached one process, not one manager each.
    EXPECT_EQ(winetest::ProcessIdsNamed(kManagerExe).size(), 1u);

    winetest::Variant form, icon, formHwnd, tip;
    ASSERT_HRESULT_SUCCEEDED(Get(config1.Get(), L"ConfigForm", form));
    ASSERT_HRESULT_SUCCEEDED(Get(form.ToDispatch().Get(), L"hWnd", formHwnd));
    LONG hwnd = 0;
    EXPECT_TRUE(formHwnd.ToLong(hwnd));
    EXPECT_EQ(reinterpret_cast<HWND>(static_cast<intptr_t>(hwnd)), window);
    ASSERT_HRESULT_SUCCEEDED(Get(config1.Get(), L"ShellIconClass", icon));
    ASSERT_HRESULT_SUCCEEDED(Get(icon.ToDispatch().Get(), L"ToolTip", tip));
    EXPECT_EQ(tip.ToText(), L"Velmora Popup Killer");
    form.Put();
    icon.Put();

    // The process is opened before ReleaseConfig so its exit can be waited on; opened afterwards,
    // it might already be gone.
    auto process = winetest::OpenProcessNamed(kManagerExe, SYNCHRONIZE);
    ASSERT_TRUE(process);
    EXPECT_HRESULT_SUCCEEDED(
        com::InvokeByName(first.Get(), L"ReleaseConfig", DISPATCH_METHOD, {}, nullptr, nullptr));
    EXPECT_EQ(WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);
    winetest::Variant after;
    // This test still holds config2, yet the call fails: ReleaseConfig ended the process
    // regardless of the second client's reference.
    EXPECT_TRUE(FAILED(Get(config2.Get(), L"ConfigHwnd", after))) << "the server has gone";
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(OspryconServer, LivesWithoutClientsWhileItsWindowIsLoadedAndExitEndsIt) {
    HWND window = nullptr;
    {
        auto control = CreateControl();
        ASSERT_TRUE(control);
        auto config = ConfigInstance(control.Get(), 2);
        window = ConfigHwnd(config.Get());
    }
    auto process = winetest::OpenProcessNamed(kManagerExe, SYNCHRONIZE);
    ASSERT_TRUE(process);
    // For 1.5 s the process must not end on its own; only IDM_EXIT posted to its window ends it.
    EXPECT_EQ(WaitForSingleObject(process.Get(), 1500), static_cast<DWORD>(WAIT_TIMEOUT));
    PostMessageA(window, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_EQ(WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);
}

TEST_F(OspryconServer, LoaderBringsTheManagerUpHidden) {
    const DWORD exitCode =
        winetest::RunProgram(winetest::ExeFolder() + L"VelmoraConfigLoader.exe", {}, 30000, 99);
    EXPECT_EQ(exitCode, 0u);
    ASSERT_FALSE(NoneRunning(kManagerExe));
    auto control = CreateControl();
    auto config = ConfigInstance(control.Get(), 2);
    HWND window = ConfigHwnd(config.Get());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));
    // SetUp deleted the store, so this SoundFile value was written during this run.
    EXPECT_EQ(winetest::ReadStoreText(schema::kSettingsKey, "SoundFile"), "C:\\velmora-tests\\Arc.wav");
}

// A top-level window of the browser's frame class, as the engine counts browsers.
class BrowserFrame {
  public:
    // The window is never shown; it only has to exist with the frame class and caption.
    BrowserFrame() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "IEFrame";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "IEFrame", "Velmora config test - Microsoft Internet Explorer",
                                  WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    }
    BrowserFrame(const BrowserFrame&) = delete;
    BrowserFrame& operator=(const BrowserFrame&) = delete;
    // The window goes first because a class cannot be unregistered while windows of it exist.
    ~BrowserFrame() {
        DestroyWindow(window_);
        UnregisterClassA("IEFrame", GetModuleHandleA(nullptr));
    }
    HWND Handle() const { return window_; }

  private:
    HWND window_;
};

TEST_F(OspryconServer, RunOnlyEngineStartsTheRealManagerWithTheFirstBrowserAndClosesItWithTheLast) {
    // RunOnly startup and FirstTime are set for this test only and restored when these objects go.
    winetest::ScopedStoreText startup(schema::kSettingsKey, schema::kStartup, "RunOnly");
    winetest::ScopedStoreText firstTime(schema::kSettingsKey, schema::kFirstTime, "True");
    BrowserFrame frame;
    ASSERT_NE(frame.Handle(), nullptr);
    {
        winetest::EngineClient toolbar;
        ASSERT_HRESULT_SUCCEEDED(toolbar.Connect(frame.Handle(), winetest::kToolbarClient));
        ASSERT_TRUE(PumpUntil([] { return !NoneRunning(kManagerExe); }, 15000)) << "no configuration manager";
        // ConfigStatus turning true means the manager the engine started has connected back to it.
        EXPECT_TRUE(PumpUntil([&] { return toolbar.ConfigStatus(); }, 15000)) << "it did not connect back";
        auto control = CreateControl();
        auto config = ConfigInstance(control.Get(), 2);
        HWND window = ConfigHwnd(config.Get());
        EXPECT_TRUE(IsWindow(window));
        EXPECT_FALSE(IsWindowVisible(window));
        // Every reference to the manager is dropped before the toolbar, the only browser client,
        // disconnects, so nothing of this test keeps the manager alive.
        config.Reset();
        control.Reset();
        toolbar.Release();
    }
    EXPECT_TRUE(WaitNoneRunning(kManagerExe, 15000)) << "configuration manager still running";
    EXPECT_TRUE(WaitNoneRunning(kEngineExe, 15000)) << "engine still running";
}

}  // namespace
}  // namespace velmora::configtest
