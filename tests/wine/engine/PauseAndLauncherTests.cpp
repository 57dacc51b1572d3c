// The keyboard-hook library alone, the pause key end to end through the real engine, and the start and
// close of the configuration manager in the "RunOnly" mode. KTKBDHK.DLL and OspryconStandin.exe are
// expected beside this test program (or in the folder VELMORA_WINE_BIN names); Ospry.exe registered.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EngineClient.h"
#include "Programs.h"
#include "StandinTexts.h"
#include "StoreText.h"
#include "engine/EngineTexts.h"
#include "engine/win32/keyboard/DllKeyboardHook.h"
#include "engine/win32/keyboard/Win32Keyboard.h"
#include "shared/Schema.h"
#include "shared/win32/HandleConversion.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/LateBound.h"
#include "shared/win32/Handles.h"

namespace {

using velmora::win32::UniqueHwnd;
using velmora::win32::UniqueKernelHandle;
namespace schema = velmora::schema;
namespace wt = velmora::winetest;
using velmora::winetest::NowMs;
using velmora::winetest::PumpFor;
using velmora::winetest::PumpUntil;
using velmora::winetest::ScopedStoreText;

constexpr UINT kHookedMessage = WM_APP + 0x42;
using wt::kEngineExe;
constexpr wchar_t kStandinExe[] = L"OspryconStandin.exe";
constexpr char kRecorderClass[] = "VelmoraKeystrokeRecorder";

// Key transitions typed from another thread, as from another application, while this thread pumps.
// SendInput returns only once the hook on this thread has seen the keys (or Wine gave up waiting for it
// and passed them by): this thread pumps until then, and joins only after.
void TypeKeys(const std::vector<INPUT>& inputs) {
    std::atomic<bool> typed{false};
    std::thread typist([inputs, &typed] {
        std::vector<INPUT> copy = inputs;
        SendInput(static_cast<UINT>(copy.size()), copy.data(), sizeof(INPUT));
        typed = true;
    });
    PumpUntil([&typed] { return typed.load(); }, 30000);
    typist.join();
}

INPUT KeyInput(WORD vk, bool up, bool extended) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    return input;
}

std::vector<INPUT> PressAndRelease(WORD vk, bool extended = false) {
    return {KeyInput(vk, false, extended), KeyInput(vk, true, extended)};
}

// A window that records the second parameter of every hooked message it receives.
class KeystrokeRecorder {
  public:
    KeystrokeRecorder(const KeystrokeRecorder&) = delete;  // the window points back at this object
    KeystrokeRecorder& operator=(const KeystrokeRecorder&) = delete;
    KeystrokeRecorder() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kRecorderClass;
        RegisterClassA(&windowClass);
        window_.Reset(CreateWindowExA(0, kRecorderClass, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                      windowClass.hInstance, nullptr));
        SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    HWND Handle() const { return window_.Get(); }
    const std::vector<uint32_t>& Keystrokes() const { return keystrokes_; }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<KeystrokeRecorder*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == kHookedMessage && self != nullptr) {
            self->keystrokes_.push_back(static_cast<uint32_t>(lParam));
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    UniqueHwnd window_;
    std::vector<uint32_t> keystrokes_;
};

std::wstring BinaryPath(const wchar_t* file) {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"VELMORA_WINE_BIN", folder, MAX_PATH);
    const std::wstring beside = velmora::winetest::ExeFolder() + file;
    if (GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES || length == 0 || length >= MAX_PATH) {
        return beside;
    }
    return std::wstring(folder) + L"\\" + file;
}

// The library's two functions, from the file beside the test program.
class HookLibrary {
  public:
    HookLibrary() : module_(LoadLibraryW(BinaryPath(L"KTKBDHK.DLL").c_str())) {
        if (module_ == nullptr) return;
        hook_ = reinterpret_cast<Hook>(reinterpret_cast<void*>(GetProcAddress(module_, "HookKeyboard")));
        unhook_ =
            reinterpret_cast<Unhook>(reinterpret_cast<void*>(GetProcAddress(module_, "UnhookKeyboard")));
    }
    HookLibrary(const HookLibrary&) = delete;
    HookLibrary& operator=(const HookLibrary&) = delete;
    ~HookLibrary() {
        if (unhook_ != nullptr) unhook_();
        if (module_ != nullptr) FreeLibrary(module_);
    }
    bool Loaded() const { return hook_ != nullptr && unhook_ != nullptr; }
    void HookKeyboard(HWND window, UINT message) { hook_(window, message); }
    void UnhookKeyboard() { unhook_(); }

  private:
    using Hook = BOOL(WINAPI*)(HWND, UINT);
    using Unhook = BOOL(WINAPI*)();
    HMODULE module_;
    Hook hook_ = nullptr;
    Unhook unhook_ = nullptr;
};

struct KeystrokeCase {
    const char* name;
    WORD vk;
    bool extended;
};

class KeyboardHookLibraryTest : public ::testing::TestWithParam<KeystrokeCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Loaded()) << "KTKBDHK.DLL with both functions beside the test";
    }
    HookLibrary library_;
};

TEST_P(KeyboardHookLibraryTest, DeliversKeyDownAndUpInKeystrokeFormat) {
    const KeystrokeCase& key = GetParam();
    KeystrokeRecorder recorder;
    library_.HookKeyboard(recorder.Handle(), kHookedMessage);
    TypeKeys(PressAndRelease(key.vk, key.extended));
    ASSERT_TRUE(PumpUntil([&] { return recorder.Keystrokes().size() >= 2; }, 3000));

    const uint32_t scanCode = MapVirtualKeyW(key.vk, MAPVK_VK_TO_VSC);
    const uint32_t down = recorder.Keystrokes()[0];
    const uint32_t up = recorder.Keystrokes()[1];
    for (uint32_t keystroke : {down, up}) {
        EXPECT_EQ(keystroke & 0xFFFFu, 1u) << std::hex << keystroke;
        EXPECT_EQ((keystroke >> 16) & 0xFFu, scanCode) << std::hex << keystroke;
        EXPECT_EQ((keystroke >> 24) & 1u, key.extended ? 1u : 0u) << std::hex << keystroke;
    }
    EXPECT_EQ(down >> 30, 0u) << "key going down, not down before: " << std::hex << down;
    EXPECT_EQ(up >> 30, 3u) << "key going up, down before: " << std::hex << up;
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardHookLibraryTest,
                         ::testing::Values(KeystrokeCase{"F8", VK_F8, false},
                                           KeystrokeCase{"Shift", VK_SHIFT, false},
                                           KeystrokeCase{"RightArrow", VK_RIGHT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A key held down repeats with the previous-state bit set; keys typed while Alt is held carry the context
// bit.
TEST(KeyboardHookLibrary, RepeatsCarryThePreviousStateAndAltTheContext) {
    HookLibrary library;
    ASSERT_TRUE(library.Loaded());
    KeystrokeRecorder recorder;
    library.HookKeyboard(recorder.Handle(), kHookedMessage);
    TypeKeys({KeyInput(VK_MENU, false, false), KeyInput(VK_F8, false, false), KeyInput(VK_F8, false, false),
              KeyInput(VK_F8, true, false), KeyInput(VK_MENU, true, false)});
    ASSERT_TRUE(PumpUntil([&] { return recorder.Keystrokes().size() >= 5; }, 3000));

    constexpr uint32_t kContext = 1u << 29, kPrevious = 1u << 30, kUp = 1u << 31;
    const auto& keys = recorder.Keystrokes();
    const uint32_t flags = kContext | kPrevious | kUp;
    EXPECT_EQ(keys[1] & flags, kContext) << "first F8 down: " << std::hex << keys[1];
    EXPECT_EQ(keys[2] & flags, kContext | kPrevious) << "repeated F8 down: " << std::hex << keys[2];
    EXPECT_EQ(keys[3] & flags, kContext | kPrevious | kUp) << "F8 up: " << std::hex << keys[3];
    EXPECT_EQ(keys[4] & (kPrevious | kUp), kPrevious | kUp) << "Alt up: " << std::hex << keys[4];
}

TEST(KeyboardHookLibrary, SecondHookReplacesTheFirstAndUnhookEndsDelivery) {
    HookLibrary library;
    ASSERT_TRUE(library.Loaded());
    library.UnhookKeyboard();  // without a hook: harmless
    KeystrokeRecorder first;
    KeystrokeRecorder second;
    library.HookKeyboard(first.Handle(), kHookedMessage);
    library.HookKeyboard(second.Handle(), kHookedMessage);
    TypeKeys(PressAndRelease(VK_F9));
    ASSERT_TRUE(PumpUntil([&] { return second.Keystrokes().size() >= 2; }, 3000));
    PumpFor(200);
    EXPECT_TRUE(first.Keystrokes().empty());

    library.UnhookKeyboard();
    const size_t before = second.Keystrokes().size();
    TypeKeys(PressAndRelease(VK_F9));
    PumpFor(500);
    EXPECT_EQ(second.Keystrokes().size(), before);
    EXPECT_TRUE(first.Keystrokes().empty());
}

// The engine's keyboard adapters over the same library and the platform's key names.
TEST(KeyboardAdapters, HookLoadedByFileNameDeliversUntilUnhookedOrDestroyed) {
    KeystrokeRecorder recorder;
    {
        velmora::engine::win32::DllKeyboardHook hook;
        hook.HookKeyboard(velmora::win32::FromHwnd(recorder.Handle()), kHookedMessage);
        TypeKeys(PressAndRelease(VK_F7));
        ASSERT_TRUE(PumpUntil([&] { return recorder.Keystrokes().size() >= 2; }, 3000))
            << "KTKBDHK.DLL not found by its file name beside the test";
        hook.UnhookKeyboard();
        TypeKeys(PressAndRelease(VK_F7));
        PumpFor(300);
        EXPECT_EQ(recorder.Keystrokes().size(), 2u);
        hook.HookKeyboard(velmora::win32::FromHwnd(recorder.Handle()), kHookedMessage);
    }  // the destructor unhooks before it frees the library
    TypeKeys(PressAndRelease(VK_F7));
    PumpFor(300);
    EXPECT_EQ(recorder.Keystrokes().size(), 2u);
}

// Without the library the engine works on without its pause key: the calls do nothing and return.
TEST(KeyboardAdapters, AMissingHookLibraryMakesTheCallsDoNothing) {
    KeystrokeRecorder recorder;
    velmora::engine::win32::DllKeyboardHook hook("VelmoraNoSuchHook.dll");
    hook.HookKeyboard(velmora::win32::FromHwnd(recorder.Handle()), kHookedMessage);
    TypeKeys(PressAndRelease(VK_F7));
    PumpFor(300);
    EXPECT_TRUE(recorder.Keystrokes().empty());
    hook.UnhookKeyboard();
    EXPECT_EQ(GetModuleHandleA("VelmoraNoSuchHook.dll"), nullptr);
}

struct KeyNameCase {
    size_t maxChars;
    size_t expectedLength;  // kFullName for the platform's whole name
};
constexpr size_t kFullName = SIZE_MAX;

class KeyNameTest : public ::testing::TestWithParam<KeyNameCase> {};

TEST_P(KeyNameTest, GivesThePlatformNameCutToTheRoomAllowed) {
    const int32_t shiftDown = static_cast<int32_t>(1u | (MapVirtualKeyW(VK_SHIFT, MAPVK_VK_TO_VSC) << 16));
    char platform[64] = {};
    const int platformLength = GetKeyNameTextA(shiftDown, platform, sizeof(platform));
    ASSERT_GT(platformLength, 3);
    const std::string full(platform, static_cast<size_t>(platformLength));

    velmora::engine::win32::Win32Keyboard keyboard;
    EXPECT_TRUE(keyboard.RefreshKeyboardState());
    const KeyNameCase& c = GetParam();
    const std::string name = keyboard.KeyName(shiftDown, c.maxChars);
    EXPECT_EQ(name, c.expectedLength == kFullName ? full : full.substr(0, c.expectedLength));
}

INSTANTIATE_TEST_SUITE_P(Room, KeyNameTest,
                         ::testing::Values(KeyNameCase{19, kFullName}, KeyNameCase{3, 3}, KeyNameCase{1, 1},
                                           KeyNameCase{0, 0}));

TEST(KeyboardAdapters, KeyWithoutNameGivesEmptyText) {
    velmora::engine::win32::Win32Keyboard keyboard;
    EXPECT_EQ(keyboard.KeyName(0, 19), "");
}

// A browser frame as the toolbar's host window: the engine counts these when a toolbar releases. The
// class is shared by the whole suite: registered here only when no other test has it, and then taken
// away again, so that no test meets a class procedure it did not expect.
class BrowserFrame {
  public:
    explicit BrowserFrame(const char* caption) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = frameClass_.c_str();
        registered_ = RegisterClassA(&windowClass) != 0;
        window_.Reset(CreateWindowExA(0, frameClass_.c_str(), caption, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                      nullptr, nullptr, windowClass.hInstance, nullptr));
    }
    BrowserFrame(const BrowserFrame&) = delete;
    BrowserFrame& operator=(const BrowserFrame&) = delete;
    ~BrowserFrame() {
        window_.Reset();
        if (registered_) UnregisterClassA(frameClass_.c_str(), GetModuleHandleA(nullptr));
    }
    HWND Handle() const { return window_.Get(); }

  private:
    const std::string frameClass_{velmora::engine::texts::kBrowserFrameClass};
    bool registered_ = false;
    UniqueHwnd window_;
};

// The killer's events as one client received them, with their times.
class EventLog {
  public:
    wt::EngineClient::EventHandler Recorder() {
        return [this](DISPID event, const DISPPARAMS&) { events_.push_back({event, NowMs()}); };
    }
    // When the event first arrived at or after from, or a negative time when it did not.
    double TimeOf(DISPID event, double from = 0) const {
        for (const auto& [id, at] : events_) {
            if (id == event && at >= from) return at;
        }
        return -1;
    }
    bool WaitFor(DISPID event, DWORD timeoutMs, double from = 0) const {
        return PumpUntil([&] { return TimeOf(event, from) >= 0; }, timeoutMs);
    }

  private:
    struct Event {
        DISPID id;
        double at;
    };
    std::vector<Event> events_;
};

class OspryPauseAndLauncher : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

// A killer started by a configuration manager's client, with Shift as its pause key and a pause of 1 s.
struct ShiftPausedKiller {
    ScopedStoreText pauseKey{schema::kSettingsKey, schema::kPauseKey, "Shift"};
    ScopedStoreText pause{schema::kSettingsKey, schema::kTxtPause, "1000"};
    ScopedStoreText startup{schema::kSettingsKey, schema::kStartup, schema::kModeManual};
    KeystrokeRecorder window;
    EventLog events;
    wt::EngineClient client{events.Recorder()};

    void Start() {
        ASSERT_HRESULT_SUCCEEDED(client.Connect(window.Handle(), wt::kConfigManagerClient));
        ASSERT_HRESULT_SUCCEEDED(client.Call(L"StartKiller"));
        ASSERT_TRUE(events.WaitFor(wt::kEventStarted, 3000));
    }
};

TEST_F(OspryPauseAndLauncher, PauseKeyPausesTheStartedKillerForThePauseInterval) {
    ShiftPausedKiller killer;
    ASSERT_NO_FATAL_FAILURE(killer.Start());
    EventLog& events = killer.events;
    wt::EngineClient& client = killer.client;

    // Another key leaves the killer running.
    TypeKeys(PressAndRelease(VK_F8));
    PumpFor(500);
    EXPECT_LT(events.TimeOf(wt::kEventPaused), 0);

    TypeKeys(PressAndRelease(VK_SHIFT));
    ASSERT_TRUE(events.WaitFor(wt::kEventPaused, 3000)) << "no Paused after Shift";
    const double paused = events.TimeOf(wt::kEventPaused);
    ASSERT_TRUE(events.WaitFor(wt::kEventStarted, 5000, paused)) << "no Started after the pause";
    EXPECT_GE(events.TimeOf(wt::kEventStarted, paused) - paused, 900.0) << "the pause ended early";

    UniqueKernelHandle engine = wt::OpenProcessNamed(kEngineExe, SYNCHRONIZE);
    client.Release();
    if (engine) {
        EXPECT_EQ(WaitForSingleObject(engine.Get(), 5000), WAIT_OBJECT_0) << "engine still running";
    }
}

// The pause key pressed just before a browser asks: the answer follows it, and blocking is back after the
// pause.
TEST_F(OspryPauseAndLauncher, BlockNewWindowFollowsThePauseKeyPressedJustBefore) {
    ShiftPausedKiller killer;
    ASSERT_NO_FATAL_FAILURE(killer.Start());
    EventLog& events = killer.events;
    wt::EngineClient& client = killer.client;
    velmora::com::Bstr url("http://ads.example/");
    auto blocks = [&] {
        velmora::com::Variant answer;
        EXPECT_EQ(velmora::com::InvokeByName(client.Popup(), L"BlockNewWindow", DISPATCH_METHOD,
                                             {velmora::com::TextValue(url.Get())}, answer.Get(), nullptr),
                  S_OK);
        return V_VT(answer.Get()) == VT_BOOL && V_BOOL(answer.Get()) != VARIANT_FALSE;
    };

    TypeKeys(PressAndRelease(VK_SHIFT));
    EXPECT_FALSE(blocks()) << "asked right after the pause key";
    const double paused = events.TimeOf(wt::kEventPaused);
    ASSERT_GE(paused, 0) << "Paused was raised before the answer";
    ASSERT_TRUE(events.WaitFor(wt::kEventStarted, 5000, paused));
    EXPECT_TRUE(blocks());
    client.Release();
}

namespace standin = velmora::standin::texts;

// The stand-in copied into a folder of this run and registered from there, so its log is this run's own.
// COM-started servers inherit their client's environment under Wine, and the engine this test starts
// would pass a log variable on to the stand-in: it is cleared while the test runs.
class RegisteredStandin {
  public:
    RegisteredStandin() {
        wchar_t variable[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(standin::kLogVariable, variable, MAX_PATH);
        if (length > 0 && length < MAX_PATH) savedLogVariable_ = variable;
        SetEnvironmentVariableW(standin::kLogVariable, nullptr);
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"velmora-standin-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        exe_ = folder_ + L"\\" + kStandinExe;
        log_ = folder_ + L"\\" + standin::kLogFileName;
        DeleteFileW(log_.c_str());
        registered_ =
            CopyFileW(BinaryPath(kStandinExe).c_str(), exe_.c_str(), FALSE) && Run(exe_, L"/RegServer") == 0;
    }
    RegisteredStandin(const RegisteredStandin&) = delete;
    RegisteredStandin& operator=(const RegisteredStandin&) = delete;
    ~RegisteredStandin() {
        // The registration the suite made (of the stand-in beside the test) comes back; else none is left.
        if (Run(BinaryPath(kStandinExe), L"/RegServer") != 0) Run(exe_, L"/UnregServer");
        DeleteFileW(exe_.c_str());
        DeleteFileW(log_.c_str());
        RemoveDirectoryW(folder_.c_str());
        if (!savedLogVariable_.empty())
            SetEnvironmentVariableW(standin::kLogVariable, savedLogVariable_.c_str());
    }
    bool Registered() const { return registered_; }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        const std::string text = wt::ReadSharedFile(log_).value_or("");
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find("\r\n", start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 2;
        }
        return lines;
    }
    bool WaitForLine(const std::string& line, DWORD timeoutMs) const {
        return PumpUntil(
            [&] {
                const auto lines = LogLines();
                return std::find(lines.begin(), lines.end(), line) != lines.end();
            },
            timeoutMs);
    }

  private:
    static DWORD Run(const std::wstring& exe, const wchar_t* option) {
        return velmora::winetest::RunProgram(exe, option, 10000, 1);
    }

    std::wstring folder_;
    std::wstring exe_;
    std::wstring log_;
    std::wstring savedLogVariable_;
    bool registered_ = false;
};

TEST_F(OspryPauseAndLauncher, RunOnlyStartsTheConfigurationManagerWithTheFirstBrowserAndClosesItWithTheLast) {
    RegisteredStandin standin;
    ASSERT_TRUE(standin.Registered()) << "OspryconStandin.exe beside the test, registered with /RegServer";
    ScopedStoreText startup(schema::kSettingsKey, schema::kStartup, std::nullopt);  // missing: "RunOnly"
    ScopedStoreText stopPop(schema::kSettingsKey, schema::kChkStopPop, "True");
    BrowserFrame frame("Velmora launcher test - Microsoft Internet Explorer");
    wt::EngineClient toolbar;
    ASSERT_HRESULT_SUCCEEDED(toolbar.Connect(frame.Handle(), wt::kToolbarClient));

    const std::string started = std::string(standin::kConfigInstanceLine) + "2";
    ASSERT_TRUE(standin.WaitForLine(started, 10000)) << "the configuration manager was not started";
    EXPECT_TRUE(toolbar.ConfigStatus()) << "the configuration manager did not connect back";
    UniqueKernelHandle engine = wt::OpenProcessNamed(kEngineExe, SYNCHRONIZE);
    UniqueKernelHandle manager = wt::OpenProcessNamed(kStandinExe, SYNCHRONIZE);
    ASSERT_TRUE(engine && manager);

    toolbar.Release();
    EXPECT_TRUE(standin.WaitForLine(standin::kReleaseConfigLine, 10000))
        << "the configuration manager was not closed";
    EXPECT_EQ(WaitForSingleObject(manager.Get(), 10000), WAIT_OBJECT_0)
        << "configuration manager still running";
    EXPECT_EQ(WaitForSingleObject(engine.Get(), 10000), WAIT_OBJECT_0) << "engine still running";
    const auto lines = standin.LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), started), 1);
}

}  // namespace
