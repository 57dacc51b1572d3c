#include "toolbar/win32/ComEngineLink.h"

#include "shared/win32/WinInclude.h"

#include <wrl/client.h>

#include "shared/AutomationError.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/LateBound.h"
#include "toolbar/win32/ShellTexts.h"

namespace velmora::toolbar::shell {
namespace {

using Microsoft::WRL::ComPtr;

class ComEnginePopup final : public EnginePopup {
  public:
    explicit ComEnginePopup(ComPtr<IDispatch> popup) : popup_(std::move(popup)) {}

    int32_t CurrentStatus() override {
        com::Variant status;
        com::InvokeOrThrow(popup_.Get(), L"CurrentStatus", DISPATCH_PROPERTYGET, {}, status.Get(),
                           kSourceEngine);
        com::Variant number;
        if (FAILED(VariantChangeType(number.Get(), status.Get(), 0, VT_I4))) throw AutomationError(13, "");
        return V_I4(number.Get());
    }
    void StartKiller() override { Call(L"StartKiller"); }
    void StopKiller() override { Call(L"StopKiller"); }
    void PauseKiller() override { Call(L"PauseKiller"); }
    bool BlockNewWindow(const std::string& URL) override {
        com::Bstr url(URL);
        com::Variant answer;
        com::InvokeOrThrow(popup_.Get(), L"BlockNewWindow", DISPATCH_METHOD, {com::TextValue(url.Get())},
                           answer.Get(), kSourceEngine);
        com::Variant flag;
        if (FAILED(VariantChangeType(flag.Get(), answer.Get(), 0, VT_BOOL))) throw AutomationError(13, "");
        return V_BOOL(flag.Get()) != VARIANT_FALSE;
    }

    void RecordLastURL(const std::string& url) override {
        com::Bstr text(url);
        com::InvokeOrThrow(popup_.Get(), L"RecordLastURL", DISPATCH_METHOD, {com::TextValue(text.Get())},
                           nullptr, kSourceEngine);
    }

  private:
    void Call(const wchar_t* name) {
        com::InvokeOrThrow(popup_.Get(), name, DISPATCH_METHOD, {}, nullptr, kSourceEngine);
    }
    ComPtr<IDispatch> popup_;
};

class ComEngineController final : public EngineController {
  public:
    explicit ComEngineController(ComPtr<IDispatch> controller) : controller_(std::move(controller)) {}

    std::unique_ptr<EnginePopup> PopupInstance(int32_t lngHwnd, int32_t lngMemLoc, int32_t& nType) override {
        com::Variant popup;
        com::InvokeOrThrow(controller_.Get(), L"PopupInstance", DISPATCH_METHOD,
                           {com::LongValue(lngHwnd), com::LongValue(lngMemLoc), com::LongReference(&nType)},
                           popup.Get(), kSourceEngine);
        if (V_VT(popup.Get()) != VT_DISPATCH || V_DISPATCH(popup.Get()) == nullptr)
            throw MissingObjectError();
        return std::make_unique<ComEnginePopup>(ComPtr<IDispatch>(V_DISPATCH(popup.Get())));
    }
    void Release(int32_t lngHwnd, int32_t lngObjectPtr, int32_t& nType) override {
        com::InvokeOrThrow(
            controller_.Get(), L"Release", DISPATCH_METHOD,
            {com::LongValue(lngHwnd), com::LongValue(lngObjectPtr), com::LongReference(&nType)}, nullptr,
            kSourceEngine);
    }

  private:
    ComPtr<IDispatch> controller_;
};

}  // namespace

std::unique_ptr<EngineController> ComEngineLink::Create() {
    HRESULT hr = S_OK;
    ComPtr<IDispatch> controller = com::CreateByProgId(kEngineProgId, CLSCTX_LOCAL_SERVER, &hr);
    if (!controller) throw AutomationError(kCannotCreateObject, kSourceEngine, kCannotCreateObjectText);
    return std::make_unique<ComEngineController>(std::move(controller));
}

}  // namespace velmora::toolbar::shell
