#pragma once
// What the engine suite needs to drive the real Ospry.exe as its clients do: late-bound calls by name,
// settings in the store, "IEFrame" windows of this process, an event sink and the engine's process.
#include "shared/win32/WinInclude.h"

#include <oaidl.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Automation.h"
#include "EngineClient.h"
#include "Programs.h"
#include "StoreText.h"
#include "shared/win32/Handles.h"
#include "shared/win32/com/AutomationFault.h"
#include "shared/win32/com/ComText.h"

namespace velmora::enginetest {

using Microsoft::WRL::ComPtr;
// The client helpers every Wine program of the engine shares.
using winetest::EngineClientKind;
using winetest::kConfigManagerClient;
using winetest::kEventKilled;
using winetest::kEventPaused;
using winetest::kEventReset;
using winetest::kEventStarted;
using winetest::kEventStopped;
using winetest::kOtherClient;
using winetest::kStatusPaused;
using winetest::kStatusStarted;
using winetest::kStatusStopped;
using winetest::kToolbarClient;
using winetest::PumpFor;
using winetest::PumpUntil;
using winetest::ReadStoreText;
using winetest::ScopedStoreText;
using winetest::WriteStoreText;

inline constexpr wchar_t kControllerProgId[] = L"Ospry.PopupController";
inline constexpr wchar_t kConfigControlProgId[] = L"Ospry.ConfigControl";
inline constexpr char kStoreKey[] = "Software\\Velmora";
inline constexpr char kSettingsKey[] = "Software\\Velmora\\Settings";
inline constexpr char kExcludeKey[] = "Software\\Velmora\\Exclude";
inline constexpr char kBrowserMainKey[] = "Software\\Microsoft\\Internet Explorer\\Main";
inline constexpr char kUntitledCaption[] = "Microsoft Internet Explorer";
using winetest::kEngineExe;
inline constexpr char kHiddenWindowClass[] = "frmHwndDummy";

// --- late-bound calls ------------------------------------------------------------------------------

// One call by name: its HRESULT, its result and the automation error it raised.
struct CallOutcome {
    HRESULT hr = E_FAIL;
    std::optional<AutomationError> error;
};

CallOutcome Invoke(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args,
                   VARIANT* result = nullptr);
HRESULT Call(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args = {},
             VARIANT* result = nullptr);
HRESULT Put(IDispatch* object, const wchar_t* name, VARIANT value);
// Property reads that fail the test when the call fails.
LONG GetLong(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args = {});
bool GetBool(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args = {});
std::string GetText(IDispatch* object, const wchar_t* name);

// --- windows and messages --------------------------------------------------------------------------

// A top-level "IEFrame" window of this process that notes the close requests it receives.
class BrowserFrame {
  public:
    explicit BrowserFrame(const char* caption);
    BrowserFrame(const BrowserFrame&) = delete;
    BrowserFrame& operator=(const BrowserFrame&) = delete;
    ~BrowserFrame();

    HWND Handle() const { return window_; }
    // The handle as the engine holds it: 32-bit.
    LONG Handle32() const { return static_cast<LONG>(reinterpret_cast<intptr_t>(window_)); }
    bool CloseRequested() const { return closeRequests_ > 0; }
    bool Exists() const { return window_ != nullptr; }
    void SetCaption(const char* caption) { SetWindowTextA(window_, caption); }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    WNDPROC previous_ = nullptr;
    int closeRequests_ = 0;
};

// --- the engine ------------------------------------------------------------------------------------

// The running Ospry.exe, or an empty handle; fails the test when there are several.
win32::UniqueKernelHandle OpenEngineProcess();
bool EngineRunning();
bool WaitForExit(const win32::UniqueKernelHandle& process, DWORD timeoutMs);

// One client of the engine, its own controller created: the shared client, each call checked as the
// tests expect (nType left alone, an object returned, properties of the right type).
class EngineClient : public winetest::EngineClient {
  public:
    EngineClient();
    HRESULT Instance(LONG hwnd, LONG type, CallOutcome* outcome = nullptr);
    HRESULT Release(LONG hwnd, LONG type);
    LONG RefCount() { return GetLong(Controller(), L"RefCount"); }
    bool ConfigStatus() { return GetBool(Controller(), L"ConfigStatus"); }
    LONG Status() { return GetLong(Popup(), L"CurrentStatus"); }
    // Brings the engine's count to zero through Release, so that the engine ends.
    void EndEngine();
};

// --- events ----------------------------------------------------------------------------------------

struct ReceivedEvent {
    DISPID id;
    LONG statusInHandler;  // CurrentStatus read inside the handler; 0 when not read
    LONG hwnd;             // Killed only
    std::string caption;   // Killed only
};

// A client's sink on the Popup's connection point. onEvent, when set, runs inside the handler.
class EventSink {
  public:
    using Hook = std::function<void(EventSink& sink, DISPID id)>;

    EventSink(IDispatch* popup, std::string name, std::vector<std::string>* journal = nullptr);
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    HRESULT Connect();
    HRESULT Disconnect() { return subscription_.Unsubscribe(); }
    DWORD Cookie() const { return subscription_.Cookie(); }
    const std::vector<ReceivedEvent>& Events() const { return events_; }
    size_t Count(DISPID id) const;
    void SetHook(Hook hook) { hook_ = std::move(hook); }
    // Every call fails, as a sink of a client that has gone does.
    void FailAllCalls() { subscription_.FailAllCalls(); }

  private:
    void Receive(DISPID id, const DISPPARAMS& params);

    ComPtr<IDispatch> popup_;
    std::string name_;
    std::vector<std::string>* journal_;
    std::vector<ReceivedEvent> events_;
    Hook hook_;
    // Last: it ends before the members its handler uses.
    winetest::EventSubscription subscription_;
};

// A sink connected for the life of this object.
class ConnectedSink {
  public:
    ConnectedSink(IDispatch* popup, std::string name, std::vector<std::string>* journal = nullptr)
        : sink_(popup, std::move(name), journal), connected_(sink_.Connect()) {}
    ConnectedSink(const ConnectedSink&) = delete;
    ConnectedSink& operator=(const ConnectedSink&) = delete;
    ~ConnectedSink() { sink_.Disconnect(); }

    HRESULT Connected() const { return connected_; }
    EventSink* operator->() { return &sink_; }
    const EventSink* operator->() const { return &sink_; }
    EventSink& operator*() { return sink_; }
    const EventSink& operator*() const { return sink_; }

  private:
    EventSink sink_;
    HRESULT connected_;
};

// The contents of a file another process holds open for writing.
std::string ReadSharedFile(const std::wstring& path);

}  // namespace velmora::enginetest
