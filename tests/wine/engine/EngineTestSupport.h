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

#include "shared/win32/Handles.h"
#include "shared/win32/com/AutomationFault.h"
#include "shared/win32/com/ComText.h"

namespace velmora::enginetest {

using Microsoft::WRL::ComPtr;

inline constexpr wchar_t kControllerProgId[] = L"Ospry.PopupController";
inline constexpr wchar_t kConfigControlProgId[] = L"Ospry.ConfigControl";
inline constexpr wchar_t kStoreKey[] = L"Software\\Velmora";
inline constexpr wchar_t kSettingsKey[] = L"Software\\Velmora\\Settings";
inline constexpr wchar_t kExcludeKey[] = L"Software\\Velmora\\Exclude";
inline constexpr wchar_t kBrowserMainKey[] = L"Software\\Microsoft\\Internet Explorer\\Main";
inline constexpr char kUntitledCaption[] = "Microsoft Internet Explorer";
inline constexpr wchar_t kEngineExe[] = L"Ospry.exe";
inline constexpr char kHiddenWindowClass[] = "frmHwndDummy";

enum ClientKind : LONG { kBrowser = 1, kConfigManager = 2, kOtherClient = 3 };
enum Status : LONG { kStarted = 1, kStopped = 2, kPaused = 3 };
enum EventId : DISPID {
    kKilled = 1,
    kStartedEvent = 2,
    kStoppedEvent = 3,
    kPausedEvent = 4,
    kResetEvent = 5
};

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

VARIANT Text(BSTR value);
VARIANT Bool(bool value);

// --- the store -------------------------------------------------------------------------------------

// Sets (or, with a null value, removes) one string value of HKEY_CURRENT_USER and puts the old back.
class ScopedValue {
public:
    ScopedValue(const wchar_t* key, const wchar_t* name, const wchar_t* value);
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    ~ScopedValue();

private:
    std::wstring key_;
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

std::optional<std::wstring> ReadValue(const wchar_t* key, const wchar_t* name);
void WriteValue(const wchar_t* key, const wchar_t* name, const std::optional<std::wstring>& value);

// --- windows and messages --------------------------------------------------------------------------

// Lets this thread's window messages and incoming COM calls run until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
void PumpFor(DWORD ms);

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

// One client of the engine: its own controller and the Popup it obtained.
class EngineClient {
public:
    EngineClient();
    HRESULT Instance(LONG hwnd, LONG type, CallOutcome* outcome = nullptr);
    HRESULT Release(LONG hwnd, LONG type);
    IDispatch* Controller() const { return controller_.Get(); }
    IDispatch* Popup() const { return popup_.Get(); }
    LONG RefCount() { return GetLong(controller_.Get(), L"RefCount"); }
    bool ConfigStatus() { return GetBool(controller_.Get(), L"ConfigStatus"); }
    LONG Status() { return GetLong(popup_.Get(), L"CurrentStatus"); }
    // Brings the engine's count to zero through Release, so that the engine ends.
    void EndEngine();
    void Drop();

private:
    ComPtr<IDispatch> controller_;
    ComPtr<IDispatch> popup_;
};

// --- events ----------------------------------------------------------------------------------------

struct ReceivedEvent {
    DISPID id;
    LONG statusInHandler;  // CurrentStatus read inside the handler; 0 when not read
    LONG hwnd;             // Killed only
    std::string caption;   // Killed only
};

// A client's sink on the Popup's connection point. onEvent, when set, runs inside the handler.
class EventSink final : public IDispatch {
public:
    using Hook = std::function<void(EventSink& sink, DISPID id)>;

    static ComPtr<EventSink> Make(IDispatch* popup, std::string name,
                                  std::vector<std::string>* journal = nullptr);

    HRESULT Connect();
    HRESULT Disconnect();
    DWORD Cookie() const { return cookie_; }
    const std::vector<ReceivedEvent>& Events() const { return events_; }
    size_t Count(DISPID id) const;
    void SetHook(Hook hook) { hook_ = std::move(hook); }
    // Every call fails, as a sink of a client that has gone does.
    void FailAllCalls() { failing_ = true; }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO*, UINT*) override;

private:
    EventSink(IDispatch* popup, std::string name, std::vector<std::string>* journal);
    ~EventSink() = default;

    ULONG references_ = 1;
    ComPtr<IDispatch> popup_;
    ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
    std::string name_;
    std::vector<std::string>* journal_;
    std::vector<ReceivedEvent> events_;
    Hook hook_;
    bool failing_ = false;
};

// A sink connected for the life of this object.
class ConnectedSink {
public:
    ConnectedSink(IDispatch* popup, std::string name, std::vector<std::string>* journal = nullptr)
        : sink_(EventSink::Make(popup, std::move(name), journal)), connected_(sink_->Connect()) {}
    ConnectedSink(const ConnectedSink&) = delete;
    ConnectedSink& operator=(const ConnectedSink&) = delete;
    ~ConnectedSink() { sink_->Disconnect(); }

    HRESULT Connected() const { return connected_; }
    EventSink* operator->() const { return sink_.Get(); }
    EventSink& operator*() const { return *sink_.Get(); }

private:
    ComPtr<EventSink> sink_;
    HRESULT connected_;
};

// The contents of a file another process holds open for writing.
std::string ReadSharedFile(const std::wstring& path);

}  // namespace velmora::enginetest
