/*
 * Drives the engine through late-bound IDispatch calls. Controller creates the engine's controller
 * by ProgID in a local server on first use and caches it. PopupInstance and Release pass it the
 * window, memory location and type, and the popup returned is wrapped in ComEnginePopup. That
 * wrapper calls the popup's members by name. Where the popup offers a __Popup connection point, an
 * EngineEventSink is advised there and forwards Killed, Started, Stopped and Paused to the given
 * EngineEvents.
 */
#include "config/win32/ComEngineLink.h"

#include <ocidl.h>

#include <string>

#include "config/ConfigTexts.h"
#include "shared/AutomationError.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/EventSink.h"
#include "shared/win32/com/LateBound.h"
#include "shared/win32/com/Ownership.h"

namespace velmora::config::win32 {
namespace {

using Microsoft::WRL::ComPtr;

// The engine's published event interface __Popup and its members.
constexpr GUID kPopupEventsIid = {
    0xE508A4CD, 0x8413, 0x4B6E, {0xBA, 0x50, 0xCE, 0x10, 0xD1, 0xF3, 0xBA, 0xCC}};
enum PopupEvent : DISPID { kKilled = 1, kStarted = 2, kStopped = 3, kPaused = 4 };

// Receives the engine's events and hands them to the settings window; no error goes back to the engine.
class EngineEventSink final : public com::EventSink {
  public:
    // A pointer rather than a reference, so Disconnect can cut the link while COM may still hold
    // the sink.
    explicit EngineEventSink(EngineEvents& events) : com::EventSink(kPopupEventsIid), events_(&events) {}
    void Disconnect() { events_ = nullptr; }

  protected:
    void OnEvent(DISPID id, DISPPARAMS* params) override {
        // An event the window cannot handle is dropped; nothing crosses back into the engine.
        if (events_ == nullptr) return;
        switch (id) {
            case kKilled:
                Killed(params);
                break;
            case kStarted:
                events_->Started();
                break;
            case kStopped:
                events_->Stopped();
                break;
            case kPaused:
                events_->Paused();
                break;
            default:
                break;
        }
    }

  private:
    // Private, so other code cannot delete the sink directly; it goes through its reference count.
    ~EngineEventSink() override = default;

    void Killed(DISPPARAMS* params) {
        int32_t hwnd = 0;
        std::string caption;
        // With any other argument count, or a failed conversion, the window stays 0 and the
        // caption empty, and Killed is still reported.
        if (params != nullptr && params->cArgs == 2) {
            // Arguments arrive in reverse order.
            VARIANT converted;
            VariantInit(&converted);
            if (SUCCEEDED(VariantChangeType(&converted, &params->rgvarg[1], 0, VT_I4))) hwnd = converted.lVal;
            // Cleared after each use, so the second conversion starts from an empty variant and
            // any string it held is freed.
            VariantClear(&converted);
            if (SUCCEEDED(VariantChangeType(&converted, &params->rgvarg[0], 0, VT_BSTR))) {
                caption = com::ToUtf8(converted.bstrVal);
            }
            VariantClear(&converted);
        }
        events_->Killed(hwnd, caption);
    }

    EngineEvents* events_;
};

class ComEnginePopup final : public EnginePopup {
  public:
    ComEnginePopup(ComPtr<IDispatch> popup, EngineEvents& events) : popup_(std::move(popup)) {
        // If any of the connection steps below fails, the popup still works but reports no events.
        sink_ = com::TakeOwnership(new EngineEventSink(events));
        ComPtr<IConnectionPointContainer> container;
        if (FAILED(popup_.As(&container))) return;
        if (FAILED(container->FindConnectionPoint(kPopupEventsIid, &point_))) return;
        // Reset so the destructor does not call Unadvise for a connection that was never made.
        if (FAILED(point_->Advise(sink_.Get(), &cookie_))) point_.Reset();
    }
    ~ComEnginePopup() override {
        // Disconnecting first means an event still arriving from the engine is dropped instead of
        // reaching an EngineEvents that may be gone.
        sink_->Disconnect();
        if (point_) point_->Unadvise(cookie_);
    }

    int32_t CurrentStatus() override {
        com::Variant result;
        com::InvokeOrThrow(popup_.Get(), L"CurrentStatus", DISPATCH_PROPERTYGET, {}, result.Get(),
                           texts::kSourceConfig);
        com::Variant converted;
        // A status that cannot be converted to a 32-bit integer reads as 0.
        if (FAILED(VariantChangeType(converted.Get(), result.Get(), 0, VT_I4))) return 0;
        return (*converted).lVal;
    }
    void StartKiller() override { Call(L"StartKiller"); }
    void StopKiller() override { Call(L"StopKiller"); }
    void PauseKiller() override { Call(L"PauseKiller"); }
    void Reset() override { Call(L"Reset"); }
    std::string LogFileName() override {
        com::Variant result;
        com::InvokeOrThrow(popup_.Get(), L"LogFileName", DISPATCH_PROPERTYGET, {}, result.Get(),
                           texts::kSourceConfig);
        // No conversion here, unlike CurrentStatus: any result that is not a string gives an empty
        // name.
        return (*result).vt == VT_BSTR ? com::ToUtf8((*result).bstrVal) : std::string();
    }

  private:
    void Call(const wchar_t* name) {
        com::InvokeOrThrow(popup_.Get(), name, DISPATCH_METHOD, {}, nullptr, texts::kSourceConfig);
    }

    ComPtr<IDispatch> popup_;
    ComPtr<EngineEventSink> sink_;
    ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

}  // namespace

IDispatch* ComEngineLink::Controller() {
    if (controller_) return controller_.Get();
    const std::wstring progId = com::ToWide(texts::kProgIdPopupController);
    HRESULT hr = S_OK;
    // The HRESULT is not used; any failure to create is reported as error 429.
    controller_ = com::CreateByProgId(progId.c_str(), CLSCTX_LOCAL_SERVER, &hr);
    if (!controller_)
        throw AutomationError(429, std::string(texts::kSourceConfig),
                              "ActiveX component can't create object");
    return controller_.Get();
}

std::unique_ptr<EnginePopup> ComEngineLink::PopupInstance(WindowHandle lngHwnd, int32_t lngMemLoc,
                                                          int32_t nType, EngineEvents& events) {
    IDispatch* controller = Controller();
    com::Variant result;
    com::InvokeOrThrow(controller, L"PopupInstance", DISPATCH_METHOD,
                       {com::LongValue(lngHwnd), com::LongValue(lngMemLoc), com::LongReference(&nType)},
                       result.Get(), texts::kSourceConfig);
    // An empty or non-object result is reported as kObjectNotSet instead of being wrapped.
    if ((*result).vt != VT_DISPATCH || (*result).pdispVal == nullptr) {
        throw AutomationError(kObjectNotSet, std::string(texts::kSourceConfig));
    }
    // The ComPtr takes its own reference, since the result variant releases its reference when it
    // goes out of scope.
    return std::make_unique<ComEnginePopup>(ComPtr<IDispatch>((*result).pdispVal), events);
}

void ComEngineLink::Release(WindowHandle lngHwnd, int32_t lngMemLoc, int32_t nType) {
    // Creates the controller if no PopupInstance has done so yet. Whatever the engine writes back
    // into nType is not used.
    com::InvokeOrThrow(Controller(), L"Release", DISPATCH_METHOD,
                       {com::LongValue(lngHwnd), com::LongValue(lngMemLoc), com::LongReference(&nType)},
                       nullptr, texts::kSourceConfig);
}

}  // namespace velmora::config::win32
