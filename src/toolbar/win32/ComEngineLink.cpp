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

// The ids of the engine's two interfaces; the engine's type library fixes them.
com::MemberIds& ControllerIds() {
    static com::MemberIds ids;
    return ids;
}
com::MemberIds& PopupIds() {
    static com::MemberIds ids;
    return ids;
}

// The engine's class object of this thread. A proxy serves only the apartment that got it, so each
// browser thread keeps its own; a raw pointer, released by the thread's last link (a thread-local with a
// destructor would outlive an unloaded DLL).
struct ThreadEngineClass {
    IClassFactory* factory = nullptr;
    CLSID clsid{};
    int links = 0;
};
thread_local ThreadEngineClass t_engineClass;

void DropEngineClass() {
    if (t_engineClass.factory != nullptr) t_engineClass.factory->Release();
    t_engineClass.factory = nullptr;
}

[[noreturn]] void CannotCreate() {
    throw AutomationError(kCannotCreateObject, kSourceEngine, kCannotCreateObjectText);
}

// A new controller from the kept class object. A class object of an engine that has ended fails; the
// system is then asked again, which starts the engine as creating by ProgID does.
// The ProgID is looked up each time (a read of the registry, no call to the engine), as creating by
// ProgID did: an engine no longer registered is out of reach even while a kept class object still answers.
ComPtr<IDispatch> NewController() {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(kEngineProgId, &clsid))) CannotCreate();
    if (t_engineClass.factory != nullptr && !IsEqualCLSID(clsid, t_engineClass.clsid)) DropEngineClass();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (t_engineClass.factory == nullptr) {
            if (FAILED(CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                        reinterpret_cast<void**>(&t_engineClass.factory)))) {
                t_engineClass.factory = nullptr;
                CannotCreate();
            }
            t_engineClass.clsid = clsid;
        }
        ComPtr<IDispatch> controller;
        if (SUCCEEDED(t_engineClass.factory->CreateInstance(nullptr, IID_PPV_ARGS(&controller))) &&
            controller)
            return controller;
        DropEngineClass();
    }
    CannotCreate();
}

class ComEnginePopup final : public EnginePopup {
  public:
    explicit ComEnginePopup(ComPtr<IDispatch> popup) : popup_(std::move(popup)) {}

    int32_t CurrentStatus() override {
        com::Variant status;
        com::InvokeOrThrow(popup_.Get(), PopupIds(), L"CurrentStatus", DISPATCH_PROPERTYGET, {}, status.Get(),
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
        com::InvokeOrThrow(popup_.Get(), PopupIds(), L"BlockNewWindow", DISPATCH_METHOD,
                           {com::TextValue(url.Get())}, answer.Get(), kSourceEngine);
        com::Variant flag;
        if (FAILED(VariantChangeType(flag.Get(), answer.Get(), 0, VT_BOOL))) throw AutomationError(13, "");
        return V_BOOL(flag.Get()) != VARIANT_FALSE;
    }
    void RecordLastURL(const std::string& url) override {
        com::Bstr text(url);
        com::InvokeOrThrow(popup_.Get(), PopupIds(), L"RecordLastURL", DISPATCH_METHOD,
                           {com::TextValue(text.Get())}, nullptr, kSourceEngine);
    }

  private:
    void Call(const wchar_t* name) {
        com::InvokeOrThrow(popup_.Get(), PopupIds(), name, DISPATCH_METHOD, {}, nullptr, kSourceEngine);
    }
    ComPtr<IDispatch> popup_;
};

class ComEngineController final : public EngineController {
  public:
    explicit ComEngineController(ComPtr<IDispatch> controller) : controller_(std::move(controller)) {}

    std::unique_ptr<EnginePopup> PopupInstance(int32_t lngHwnd, int32_t lngMemLoc, int32_t& nType) override {
        com::Variant popup;
        com::InvokeOrThrow(controller_.Get(), ControllerIds(), L"PopupInstance", DISPATCH_METHOD,
                           {com::LongValue(lngHwnd), com::LongValue(lngMemLoc), com::LongReference(&nType)},
                           popup.Get(), kSourceEngine);
        if (V_VT(popup.Get()) != VT_DISPATCH || V_DISPATCH(popup.Get()) == nullptr)
            throw MissingObjectError();
        return std::make_unique<ComEnginePopup>(ComPtr<IDispatch>(V_DISPATCH(popup.Get())));
    }
    void Release(int32_t lngHwnd, int32_t lngObjectPtr, int32_t& nType) override {
        com::InvokeOrThrow(
            controller_.Get(), ControllerIds(), L"Release", DISPATCH_METHOD,
            {com::LongValue(lngHwnd), com::LongValue(lngObjectPtr), com::LongReference(&nType)}, nullptr,
            kSourceEngine);
    }

  private:
    ComPtr<IDispatch> controller_;
};

}  // namespace

ComEngineLink::ComEngineLink() {
    ++t_engineClass.links;
}

ComEngineLink::~ComEngineLink() {
    if (--t_engineClass.links == 0) DropEngineClass();
}

std::unique_ptr<EngineController> ComEngineLink::Create() {
    return std::make_unique<ComEngineController>(NewController());
}

}  // namespace velmora::toolbar::shell
