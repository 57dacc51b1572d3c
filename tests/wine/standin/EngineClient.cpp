/*
 * Drives the engine's popup controller through late-bound calls. Connect creates the controller by
 * ProgID, asks its PopupInstance for a popup object and subscribes to that popup's events only
 * when a handler was given. The property and method helpers then call the popup by name. Release
 * ends the subscription, tells the controller to release with the same window and kind, and drops
 * both objects. Connect must come first, since every other call uses the pointers it stores.
 */
#include "EngineClient.h"

#include "engine/EngineTexts.h"

namespace velmora::winetest {

namespace {
constexpr wchar_t kPopupInstance[] = L"PopupInstance";
constexpr wchar_t kRelease[] = L"Release";
constexpr wchar_t kConfigStatus[] = L"ConfigStatus";
}  // namespace

// The window handle travels as a 32-bit integer; the upper bits of a 64-bit handle are cut off.
LONG HandleArg(HWND window) { return static_cast<LONG>(reinterpret_cast<intptr_t>(window)); }

// Widens each char by value, which keeps ASCII text as it is.
std::wstring Wide(std::string_view text) { return std::wstring(text.begin(), text.end()); }

EngineClient::EngineClient(EventHandler handler)
    : subscribe_(static_cast<bool>(handler)), events_(std::move(handler)) {}

EngineClient::~EngineClient() { events_.Unsubscribe(); }

HRESULT EngineClient::Connect(HWND window, LONG kind) {
    window_ = window;
    kind_ = kind;
    HRESULT hr = CreateByProgId(Wide(engine::texts::kProgIdPopupController).c_str(), controller_);
    if (FAILED(hr)) return hr;
    LONG type = kind;
    Variant popup;
    hr = CallByName(controller_.Get(), kPopupInstance, DISPATCH_METHOD,
                    {LongArg(HandleArg(window)), LongArg(0), LongRefArg(&type)}, popup.Put());
    if (FAILED(hr)) return hr;
    popup_ = popup.ToDispatch();
    if (!popup_) return E_NOINTERFACE;
    return subscribe_ ? events_.Subscribe(popup_.Get()) : S_OK;
}

HRESULT EngineClient::Call(const wchar_t* member) {
    return CallByName(popup_.Get(), member, DISPATCH_METHOD, {}, nullptr);
}

LONG EngineClient::LongProperty(const wchar_t* name, LONG fallback) {
    Variant value;
    LONG result = fallback;
    // result is written only by a successful conversion, so every failure path returns fallback.
    if (FAILED(CallByName(popup_.Get(), name, DISPATCH_PROPERTYGET, {}, value.Put())) || !value.ToLong(result)) {
        return fallback;
    }
    return result;
}

std::wstring EngineClient::TextProperty(const wchar_t* name) {
    Variant value;
    if (FAILED(CallByName(popup_.Get(), name, DISPATCH_PROPERTYGET, {}, value.Put()))) return {};
    return value.ToText();
}

bool EngineClient::ConfigStatus() {
    Variant status;
    LONG value = 0;
    // True only when the call succeeds, the value converts and it is nonzero.
    return SUCCEEDED(CallByName(controller_.Get(), kConfigStatus, DISPATCH_PROPERTYGET, {}, status.Put())) &&
           status.ToLong(value) && value != 0;
}

HRESULT EngineClient::Release() {
    // Events stop before the controller is told to release, so none arrive during teardown.
    events_.Unsubscribe();
    LONG type = kind_;
    const HRESULT hr = CallByName(controller_.Get(), kRelease, DISPATCH_METHOD,
                                  {LongArg(HandleArg(window_)), LongArg(0), LongRefArg(&type)}, nullptr);
    // Both objects are dropped whatever the call returned.
    popup_.Reset();
    controller_.Reset();
    return hr;
}

}  // namespace velmora::winetest
