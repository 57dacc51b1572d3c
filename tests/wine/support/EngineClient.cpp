/*
 * Wraps the late-bound calls one test client makes on the engine's controller and its Popup.
 * Connect saves the window and kind, creates the controller by ProgID as a local server, and calls
 * PopupInstance to get the Popup. When the client was built with a handler, Connect also
 * subscribes to the Popup's events. Call, LongProperty and TextProperty then invoke Popup members
 * by name. Release without arguments unsubscribes, calls the controller's Release with the window
 * and kind that Connect saved, and drops both references.
 */
#include "EngineClient.h"

#include "engine/EngineTexts.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::winetest {

namespace {

using com::InvokeByName;
using com::LongReference;
using com::LongValue;

constexpr wchar_t kPopupInstance[] = L"PopupInstance";
constexpr wchar_t kRelease[] = L"Release";
constexpr wchar_t kConfigStatus[] = L"ConfigStatus";
}  // namespace

// Keeps the low 32 bits of the handle value.
LONG HandleArg(HWND window) {
    return static_cast<LONG>(reinterpret_cast<intptr_t>(window));
}

// Each byte becomes one wide character of the same value, so ASCII text such as "Abc" comes out as
// L"Abc".
std::wstring Wide(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

// Whether to subscribe is fixed here by whether the handler is non-empty; events_ keeps the
// handler either way.
EngineClient::EngineClient(EventHandler handler)
    : subscribe_(static_cast<bool>(handler)), events_(std::move(handler)) {}

// Unsubscribe answers S_FALSE when there is no subscription, so this also runs after Release or
// without any Connect.
EngineClient::~EngineClient() {
    events_.Unsubscribe();
}

HRESULT EngineClient::CreateController() {
    HRESULT hr = S_OK;
    controller_ =
        com::CreateByProgId(Wide(engine::texts::kProgIdPopupController).c_str(), CLSCTX_LOCAL_SERVER, &hr);
    return hr;
}

HRESULT EngineClient::Instance(LONG hwnd, LONG type, int32_t* typeAfter, EXCEPINFO* error) {
    // The third argument goes by reference and the engine may change it; the copy lets the caller
    // read the value left behind through typeAfter.
    int32_t typeArgument = type;
    Variant popup;
    const HRESULT hr =
        InvokeByName(controller_.Get(), kPopupInstance, DISPATCH_METHOD,
                     {LongValue(hwnd), LongValue(0), LongReference(&typeArgument)}, popup.Put(), error);
    if (typeAfter != nullptr) *typeAfter = typeArgument;
    // popup_ changes only on success; a result that is no object leaves it null, which Connect
    // reports as E_NOINTERFACE.
    if (SUCCEEDED(hr)) popup_ = popup.ToDispatch();
    return hr;
}

HRESULT EngineClient::Release(LONG hwnd, LONG type, int32_t* typeAfter) {
    int32_t typeArgument = type;
    const HRESULT hr =
        InvokeByName(controller_.Get(), kRelease, DISPATCH_METHOD,
                     {LongValue(hwnd), LongValue(0), LongReference(&typeArgument)}, nullptr, nullptr);
    if (typeAfter != nullptr) *typeAfter = typeArgument;
    return hr;
}

HRESULT EngineClient::Connect(HWND window, LONG kind) {
    window_ = window;
    kind_ = kind;
    HRESULT hr = CreateController();
    // Connect goes on only when there is a controller; otherwise it returns the creation result.
    if (!controller_) return hr;
    hr = Instance(HandleArg(window), kind);
    if (FAILED(hr)) return hr;
    if (!popup_) return E_NOINTERFACE;
    return subscribe_ ? events_.Subscribe(popup_.Get()) : S_OK;
}

HRESULT EngineClient::Call(const wchar_t* member) {
    return InvokeByName(popup_.Get(), member, DISPATCH_METHOD, {}, nullptr, nullptr);
}

LONG EngineClient::LongProperty(const wchar_t* name, LONG fallback) {
    Variant value;
    LONG result = fallback;
    // Both a failed call and a value that does not convert give the fallback.
    if (FAILED(InvokeByName(popup_.Get(), name, DISPATCH_PROPERTYGET, {}, value.Put(), nullptr)) ||
        !value.ToLong(result)) {
        return fallback;
    }
    return result;
}

std::wstring EngineClient::TextProperty(const wchar_t* name) {
    Variant value;
    if (FAILED(InvokeByName(popup_.Get(), name, DISPATCH_PROPERTYGET, {}, value.Put(), nullptr))) return {};
    return value.ToText();
}

bool EngineClient::ConfigStatus() {
    Variant status;
    LONG value = 0;
    // True only when the call succeeds, the value converts to a number, and that number is
    // nonzero.
    return SUCCEEDED(InvokeByName(controller_.Get(), kConfigStatus, DISPATCH_PROPERTYGET, {}, status.Put(),
                                  nullptr)) &&
           status.ToLong(value) && value != 0;
}

HRESULT EngineClient::Release() {
    // The subscription ends before the controller's Release, since the engine may end inside that
    // call.
    events_.Unsubscribe();
    // Uses the window and kind Connect saved; before any Connect these are null and 0.
    const HRESULT hr = Release(HandleArg(window_), kind_);
    // References are dropped whatever Release returned.
    Drop();
    return hr;
}

// Only lets go of the references; unlike Release it makes no call to the engine.
void EngineClient::Drop() {
    popup_.Reset();
    controller_.Reset();
}

}  // namespace velmora::winetest
