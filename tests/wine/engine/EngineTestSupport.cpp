/*
 * Helpers that drive the engine through late-bound calls by name, make browser frames in this
 * process and watch the engine's process and events. Invoke is the one path for calls: Call, Put
 * and the typed readers go through it, and it turns DISP_E_EXCEPTION into an AutomationError taken
 * from the EXCEPINFO. EngineClient wraps the shared client, checks each Instance and Release, and
 * ends the engine by bringing its count to exactly zero. EventSink records each event the Popup
 * raises, reading CurrentStatus inside the handler for every event but Killed.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include "Ospry.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::enginetest {

// --- late-bound calls ------------------------------------------------------------------------------

CallOutcome Invoke(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args,
                   VARIANT* result) {
    com::ExcepInfo info;
    CallOutcome outcome;
    outcome.hr = com::InvokeByName(object, name, flags, std::move(args), result, info.Get());
    // Only DISP_E_EXCEPTION fills EXCEPINFO; any other failure leaves error empty.
    if (outcome.hr == DISP_E_EXCEPTION) outcome.error = com::ToAutomationError(outcome.hr, *info, "");
    return outcome;
}

HRESULT Call(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result) {
    return Invoke(object, name, DISPATCH_METHOD, std::move(args), result).hr;
}

HRESULT Put(IDispatch* object, const wchar_t* name, VARIANT value) {
    return Invoke(object, name, DISPATCH_PROPERTYPUT, {value}).hr;
}

namespace {

// Reads with both METHOD and PROPERTYGET flags, records a failed call or a wrong result type as a
// nonfatal test failure, and returns false in either case so that callers give a default.
bool Get(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args, VARTYPE type,
         com::Variant& value) {
    // As Basic reads a property or a method's result.
    const HRESULT hr =
        Invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), value.Get()).hr;
    EXPECT_EQ(hr, S_OK) << "reading " << com::ToUtf8(name, wcslen(name));
    if (FAILED(hr)) return false;
    EXPECT_EQ(V_VT(value.Get()), type) << "type of " << com::ToUtf8(name, wcslen(name));
    return V_VT(value.Get()) == type;
}

}  // namespace

LONG GetLong(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args) {
    com::Variant value;
    // -9999 on failure, a value no count in these tests reaches; the EXPECT in Get has already
    // failed the test.
    return Get(object, name, std::move(args), VT_I4, value) ? V_I4(value.Get()) : -9999;
}

bool GetBool(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args) {
    com::Variant value;
    // Any nonzero VARIANT_BOOL counts as true; a failed read gives false.
    return Get(object, name, std::move(args), VT_BOOL, value) && V_BOOL(value.Get()) != VARIANT_FALSE;
}

std::string GetText(IDispatch* object, const wchar_t* name) {
    com::Variant value;
    // A failed read gives an empty string, told apart from an empty value only by the recorded
    // failure.
    return Get(object, name, {}, VT_BSTR, value) ? com::ToUtf8(V_BSTR(value.Get())) : std::string();
}

// --- windows and messages --------------------------------------------------------------------------

namespace {

constexpr char kBrowserFrameClass[] = "IEFrame";

// Another test of this process may have registered the class first, with a procedure of its own.
void RegisterFrameClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kBrowserFrameClass;
    // The result is ignored: when the class already exists this fails, and CreateWindowEx uses the
    // registration that is there.
    RegisterClassA(&windowClass);
}

}  // namespace

// Subclasses the new window: the object goes into GWLP_USERDATA before the procedure is swapped,
// so Procedure finds it from the first message it handles, and the earlier procedure is kept to
// pass every message on.
BrowserFrame::BrowserFrame(const char* caption) {
    RegisterFrameClass();
    window_ = CreateWindowExA(0, kBrowserFrameClass, caption, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(window_, nullptr) << "CreateWindowEx of an IEFrame window";
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
}

BrowserFrame::~BrowserFrame() {
    // window_ is null once WM_NCDESTROY has been seen, so a window already destroyed is not
    // destroyed again.
    if (window_ != nullptr) DestroyWindow(window_);
}

LRESULT CALLBACK BrowserFrame::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BrowserFrame*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // A window without a BrowserFrame in its user data gets the default handling.
    if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    const WNDPROC previous = self->previous_;
    // WM_CLOSE is counted and still passed on; with DefWindowProcA as the earlier procedure that
    // destroys the window.
    if (message == WM_CLOSE) ++self->closeRequests_;
    if (message == WM_NCDESTROY) self->window_ = nullptr;
    return CallWindowProcA(previous, window, message, wParam, lParam);
}

// --- the engine ------------------------------------------------------------------------------------

win32::UniqueKernelHandle OpenEngineProcess() {
    // Found by executable name among all processes; none gives an empty handle.
    const std::vector<DWORD> ids = winetest::ProcessIdsNamed(kEngineExe);
    EXPECT_LE(ids.size(), 1u) << "more than one engine process";
    if (ids.empty()) return {};
    // SYNCHRONIZE serves WaitForExit, PROCESS_TERMINATE the fixture's TearDown, and limited query
    // GetProcessId.
    return win32::UniqueKernelHandle(
        OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids.front()));
}

bool EngineRunning() {
    return !winetest::ProcessIdsNamed(kEngineExe).empty();
}

bool WaitForExit(const win32::UniqueKernelHandle& process, DWORD timeoutMs) {
    // An empty handle counts as not exited.
    if (!process) return false;
    // Keep pumping: calls of the dying engine may still be on their way to this thread.
    return PumpUntil([&] { return WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0; }, timeoutMs);
}

EngineClient::EngineClient() {
    const HRESULT hr = CreateController();
    EXPECT_EQ(hr, S_OK) << "creating the controller";
}

HRESULT EngineClient::Instance(LONG hwnd, LONG type, CallOutcome* outcome) {
    com::ExcepInfo info;
    // nType goes by reference, so a copy is passed and compared afterwards to show the server left
    // it alone.
    int32_t typeAfter = type;
    CallOutcome call;
    call.hr = winetest::EngineClient::Instance(hwnd, type, &typeAfter, info.Get());
    if (call.hr == DISP_E_EXCEPTION) call.error = com::ToAutomationError(call.hr, *info, "");
    EXPECT_EQ(typeAfter, type) << "nType is not changed";
    if (SUCCEEDED(call.hr)) {
        EXPECT_NE(Popup(), nullptr) << "PopupInstance returns an object";
    }
    // Kept before call is moved into the caller's outcome.
    const HRESULT hr = call.hr;
    if (outcome != nullptr) *outcome = std::move(call);
    return hr;
}

HRESULT EngineClient::Release(LONG hwnd, LONG type) {
    int32_t typeAfter = type;
    const HRESULT hr = winetest::EngineClient::Release(hwnd, type, &typeAfter);
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(typeAfter, type) << "nType is not changed";
    }
    return hr;
}

// Brings the count to exactly 0: a registered configuration manager is released first, then
// other-client Instances raise the count to at least 1 and Releases take it down one at a time. A
// failing Release stops the loop.
void EngineClient::EndEngine() {
    constexpr LONG kSomeWindow = 1;
    if (Controller() == nullptr || !EngineRunning()) return;
    // Release ends the engine when it brings the count to exactly 0; that call then fails.
    if (ConfigStatus() && FAILED(Release(kSomeWindow, kConfigManagerClient))) return;
    LONG count = RefCount();
    // For example -2 becomes 1 after three Instance calls, then 0 after one Release.
    for (; count < 1; ++count) Instance(kSomeWindow, kOtherClient);
    for (; count > 0; --count) {
        if (FAILED(Release(kSomeWindow, kOtherClient))) return;
    }
}

// --- events ----------------------------------------------------------------------------------------

EventSink::EventSink(IDispatch* popup, std::string name, std::vector<std::string>* journal)
    : popup_(popup),
      name_(std::move(name)),
      journal_(journal),
      subscription_([this](DISPID id, const DISPPARAMS& params) { Receive(id, params); }) {}

HRESULT EventSink::Connect() {
    return subscription_.Subscribe(popup_.Get(), &DIID___Popup);
}

size_t EventSink::Count(DISPID id) const {
    size_t count = 0;
    for (const ReceivedEvent& event : events_) count += event.id == id ? 1 : 0;
    return count;
}

// A Killed event with two arguments gives its hwnd and caption; a Killed event with any other
// count keeps hwnd 0 and an empty caption, and every other event reads CurrentStatus from the
// Popup while still inside the handler.
void EventSink::Receive(DISPID id, const DISPPARAMS& params) {
    ReceivedEvent event{id, 0, 0, {}};
    if (id == kEventKilled && params.cArgs == 2) {
        // Arguments arrive in reverse order: strCaption first, hwnd second.
        if (V_VT(&params.rgvarg[1]) == VT_I4) event.hwnd = V_I4(&params.rgvarg[1]);
        if (V_VT(&params.rgvarg[0]) == VT_BSTR) event.caption = com::ToUtf8(V_BSTR(&params.rgvarg[0]));
    } else if (id != kEventKilled) {
        event.statusInHandler = GetLong(popup_.Get(), L"CurrentStatus");
    }
    events_.push_back(event);
    // Entries of the form "name:id" show the order of events across sinks that share one journal.
    if (journal_ != nullptr) journal_->push_back(name_ + ":" + std::to_string(id));
    // The hook runs after the event is recorded, so it already finds it in Events().
    if (hook_) hook_(*this, id);
}

std::string ReadSharedFile(const std::wstring& path) {
    // A file that cannot be opened reads as "<cannot open>".
    return winetest::ReadSharedFile(path).value_or("<cannot open>");
}

}  // namespace velmora::enginetest
