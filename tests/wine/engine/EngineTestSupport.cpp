#include "EngineTestSupport.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include "Ospry.h"
#include "shared/win32/com/LateBound.h"
#include "shared/win32/com/Ownership.h"

namespace velmora::enginetest {

// --- late-bound calls ------------------------------------------------------------------------------

CallOutcome Invoke(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args,
                   VARIANT* result) {
    com::ExcepInfo info;
    CallOutcome outcome;
    outcome.hr = com::InvokeByName(object, name, flags, std::move(args), result, info.Get());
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

bool Get(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args, VARTYPE type,
         com::Variant& value) {
    // As Basic reads a property or a method's result.
    const HRESULT hr =
        Invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), value.Get()).hr;
    EXPECT_EQ(hr, S_OK) << "reading " << com::ToAnsi(name, wcslen(name));
    if (FAILED(hr)) return false;
    EXPECT_EQ(V_VT(value.Get()), type) << "type of " << com::ToAnsi(name, wcslen(name));
    return V_VT(value.Get()) == type;
}

}  // namespace

LONG GetLong(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args) {
    com::Variant value;
    return Get(object, name, std::move(args), VT_I4, value) ? V_I4(value.Get()) : -9999;
}

bool GetBool(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args) {
    com::Variant value;
    return Get(object, name, std::move(args), VT_BOOL, value) && V_BOOL(value.Get()) != VARIANT_FALSE;
}

std::string GetText(IDispatch* object, const wchar_t* name) {
    com::Variant value;
    return Get(object, name, {}, VT_BSTR, value) ? com::ToAnsi(V_BSTR(value.Get())) : std::string();
}

VARIANT Text(BSTR value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = value;
    return v;
}

VARIANT Bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BOOL;
    V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// --- the store -------------------------------------------------------------------------------------

std::optional<std::wstring> ReadValue(const wchar_t* key, const wchar_t* name) {
    wchar_t data[1024] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

void WriteValue(const wchar_t* key, const wchar_t* name, const std::optional<std::wstring>& value) {
    win32::UniqueHKey opened;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, opened.Put(), nullptr) !=
        ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot open the store key";
        return;
    }
    if (!value) {
        RegDeleteValueW(opened.Get(), name);
        return;
    }
    const auto bytes = static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(
        RegSetValueExW(opened.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()), bytes),
        ERROR_SUCCESS);
}

ScopedValue::ScopedValue(const wchar_t* key, const wchar_t* name, const wchar_t* value)
    : key_(key), name_(name), previous_(ReadValue(key, name)) {
    WriteValue(key, name, value != nullptr ? std::optional<std::wstring>(value) : std::nullopt);
}

ScopedValue::~ScopedValue() {
    WriteValue(key_.c_str(), name_.c_str(), previous_);
}

// --- windows and messages --------------------------------------------------------------------------

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 20)),
                                  QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

namespace {

constexpr char kBrowserFrameClass[] = "IEFrame";

// Another test of this process may have registered the class first, with a procedure of its own.
void RegisterFrameClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kBrowserFrameClass;
    RegisterClassA(&windowClass);
}

}  // namespace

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
    if (window_ != nullptr) DestroyWindow(window_);
}

LRESULT CALLBACK BrowserFrame::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BrowserFrame*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    const WNDPROC previous = self->previous_;
    if (message == WM_CLOSE) ++self->closeRequests_;
    if (message == WM_NCDESTROY) self->window_ = nullptr;
    return CallWindowProcA(previous, window, message, wParam, lParam);
}

// --- the engine ------------------------------------------------------------------------------------

namespace {

std::vector<DWORD> EngineProcessIds() {
    std::vector<DWORD> ids;
    win32::UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    if (!snapshot || !Process32FirstW(snapshot.Get(), &entry)) return ids;
    do {
        if (_wcsicmp(entry.szExeFile, kEngineExe) == 0) ids.push_back(entry.th32ProcessID);
    } while (Process32NextW(snapshot.Get(), &entry));
    return ids;
}

}  // namespace

win32::UniqueKernelHandle OpenEngineProcess() {
    const std::vector<DWORD> ids = EngineProcessIds();
    EXPECT_LE(ids.size(), 1u) << "more than one engine process";
    if (ids.empty()) return {};
    return win32::UniqueKernelHandle(
        OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids.front()));
}

bool EngineRunning() {
    return !EngineProcessIds().empty();
}

bool WaitForExit(const win32::UniqueKernelHandle& process, DWORD timeoutMs) {
    if (!process) return false;
    // Keep pumping: calls of the dying engine may still be on their way to this thread.
    return PumpUntil([&] { return WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0; }, timeoutMs);
}

EngineClient::EngineClient() {
    HRESULT hr = E_FAIL;
    controller_ = com::CreateByProgId(kControllerProgId, CLSCTX_LOCAL_SERVER, &hr);
    EXPECT_EQ(hr, S_OK) << "creating " << com::ToAnsi(kControllerProgId, wcslen(kControllerProgId));
}

HRESULT EngineClient::Instance(LONG hwnd, LONG type, CallOutcome* outcome) {
    com::Variant result;
    int32_t typeArgument = type;
    CallOutcome call =
        Invoke(controller_.Get(), L"PopupInstance", DISPATCH_METHOD,
               {com::LongValue(hwnd), com::LongValue(0), com::LongReference(&typeArgument)}, result.Get());
    EXPECT_EQ(typeArgument, type) << "nType is not changed";
    if (SUCCEEDED(call.hr)) {
        EXPECT_EQ(V_VT(result.Get()), VT_DISPATCH);
        if (V_VT(result.Get()) == VT_DISPATCH) popup_ = V_DISPATCH(result.Get());
    }
    const HRESULT hr = call.hr;
    if (outcome != nullptr) *outcome = std::move(call);
    return hr;
}

HRESULT EngineClient::Release(LONG hwnd, LONG type) {
    int32_t typeArgument = type;
    const HRESULT hr = Call(controller_.Get(), L"Release",
                            {com::LongValue(hwnd), com::LongValue(0), com::LongReference(&typeArgument)});
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(typeArgument, type) << "nType is not changed";
    }
    return hr;
}

void EngineClient::EndEngine() {
    constexpr LONG kSomeWindow = 1;
    if (!controller_ || !EngineRunning()) return;
    // Release ends the engine when it brings the count to exactly 0; that call then fails.
    if (ConfigStatus() && FAILED(Release(kSomeWindow, kConfigManager))) return;
    LONG count = RefCount();
    for (; count < 1; ++count) Instance(kSomeWindow, kOtherClient);
    for (; count > 0; --count) {
        if (FAILED(Release(kSomeWindow, kOtherClient))) return;
    }
}

void EngineClient::Drop() {
    popup_.Reset();
    controller_.Reset();
}

// --- events ----------------------------------------------------------------------------------------

ComPtr<EventSink> EventSink::Make(IDispatch* popup, std::string name, std::vector<std::string>* journal) {
    return com::TakeOwnership(new EventSink(popup, std::move(name), journal));
}

EventSink::EventSink(IDispatch* popup, std::string name, std::vector<std::string>* journal)
    : popup_(popup), name_(std::move(name)), journal_(journal) {}

HRESULT EventSink::Connect() {
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = popup_.As(&container);
    if (FAILED(hr)) return hr;
    hr = container->FindConnectionPoint(DIID___Popup, &point_);
    if (FAILED(hr)) return hr;
    return point_->Advise(static_cast<IDispatch*>(this), &cookie_);
}

HRESULT EventSink::Disconnect() {
    if (!point_ || cookie_ == 0) return S_FALSE;
    const HRESULT hr = point_->Unadvise(std::exchange(cookie_, 0));
    point_.Reset();
    return hr;
}

size_t EventSink::Count(DISPID id) const {
    size_t count = 0;
    for (const ReceivedEvent& event : events_) count += event.id == id ? 1 : 0;
    return count;
}

STDMETHODIMP EventSink::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) EventSink::Release() {
    const ULONG remaining = --references_;
    if (remaining == 0) delete this;
    return remaining;
}

STDMETHODIMP EventSink::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                               UINT*) {
    if (failing_) return E_FAIL;
    ComPtr<EventSink> keepAlive(this);
    ReceivedEvent event{id, 0, 0, {}};
    if (id == kKilled && params != nullptr && params->cArgs == 2) {
        // Arguments arrive in reverse order: strCaption first, hwnd second.
        if (V_VT(&params->rgvarg[1]) == VT_I4) event.hwnd = V_I4(&params->rgvarg[1]);
        if (V_VT(&params->rgvarg[0]) == VT_BSTR) event.caption = com::ToAnsi(V_BSTR(&params->rgvarg[0]));
    } else if (id != kKilled) {
        event.statusInHandler = GetLong(popup_.Get(), L"CurrentStatus");
    }
    events_.push_back(event);
    if (journal_ != nullptr) journal_->push_back(name_ + ":" + std::to_string(id));
    if (hook_) hook_(*this, id);
    return S_OK;
}

std::string ReadSharedFile(const std::wstring& path) {
    win32::UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return "<cannot open>";
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        content.append(buffer, read);
    return content;
}

}  // namespace velmora::enginetest
