#include "toolbar/win32/ComEngineLink.h"

#include "shared/win32/WinInclude.h"

#include <wrl/client.h>

#include "shared/AutomationError.h"
#include "shared/win32/com/AutomationFault.h"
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

// What a browser thread keeps of the engine while a toolbar of that thread lives: one controller and the
// Popup last handed out, so that an operation costs its own calls and nothing more (a proxy serves only the
// apartment that got it). Raw pointers, released by the thread's last link: a thread-local with a
// destructor would outlive an unloaded DLL. The engine counts its clients by PopupInstance and Release,
// which every operation still calls, not by controllers.
struct ThreadEngine {
    IDispatch* controller = nullptr;
    IDispatch* popup = nullptr;
    CLSID clsid{};
    int links = 0;
};
thread_local ThreadEngine t_engine;

void Drop(IDispatch*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

void DropThreadEngine() {
    Drop(t_engine.popup);
    Drop(t_engine.controller);
}

// Keeps the Popup the engine handed out last; the engine hands out the same one while it lives.
void KeepPopup(IDispatch* popup) {
    if (popup == t_engine.popup) return;
    popup->AddRef();
    Drop(t_engine.popup);
    t_engine.popup = popup;
}

[[noreturn]] void CannotCreate() {
    throw AutomationError(kCannotCreateObject, kSourceEngine, kCannotCreateObjectText);
}

// A call that did not reach a live engine: the kept controller's engine has ended (Wine answers with any
// of several of these).
bool EngineGone(HRESULT hr) {
    return hr == RPC_E_DISCONNECTED || hr == RPC_E_SERVER_DIED || hr == RPC_E_SERVER_DIED_DNE ||
           hr == CO_E_OBJNOTCONNECTED || hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
           hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED) || hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE) ||
           hr == HRESULT_FROM_WIN32(RPC_S_UNKNOWN_IF);
}

// The thread's controller; reused tells whether it was kept from an earlier operation (and may belong to an
// engine that has ended since). The ProgID is looked up each time (a read of the registry, no call to the
// engine), as creating by ProgID did: an engine no longer registered is out of reach even while a kept
// controller still answers.
ComPtr<IDispatch> ThreadController(bool& reused) {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(kEngineProgId, &clsid))) CannotCreate();
    if (t_engine.controller != nullptr && !IsEqualCLSID(clsid, t_engine.clsid)) DropThreadEngine();
    reused = t_engine.controller != nullptr;
    if (!reused) {
        ComPtr<IDispatch> controller;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&controller))) ||
            !controller)
            CannotCreate();
        t_engine.controller = controller.Detach();
        t_engine.clsid = clsid;
    }
    return ComPtr<IDispatch>(t_engine.controller);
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
    bool BlockNewWindow3(const std::string& URL, int32_t dwFlags) override {
        com::Bstr url(URL);
        com::Variant answer;
        com::InvokeOrThrow(popup_.Get(), PopupIds(), L"BlockNewWindow3", DISPATCH_METHOD,
                           {com::TextValue(url.Get()), com::LongValue(dwFlags)}, answer.Get(), kSourceEngine);
        com::Variant flag;
        if (FAILED(VariantChangeType(flag.Get(), answer.Get(), 0, VT_BOOL))) throw AutomationError(13, "");
        return V_BOOL(flag.Get()) != VARIANT_FALSE;
    }
    void RecordLastURL(const std::string& url) override {
        com::Bstr text(url);
        com::InvokeOrThrow(popup_.Get(), PopupIds(), L"RecordLastURL", DISPATCH_METHOD,
                           {com::TextValue(text.Get())}, nullptr, kSourceEngine);
    }
    void AllowOnce(const std::string& URL) override {
        com::Bstr text(URL);
        com::InvokeOrThrow(popup_.Get(), PopupIds(), L"AllowOnce", DISPATCH_METHOD,
                           {com::TextValue(text.Get())}, nullptr, kSourceEngine);
    }
    std::string AllowSite(const std::string& URL) override {
        com::Bstr text(URL);
        com::Variant answer;
        com::InvokeOrThrow(popup_.Get(), PopupIds(), L"AllowSite", DISPATCH_METHOD,
                           {com::TextValue(text.Get())}, answer.Get(), kSourceEngine);
        com::Variant entry;
        if (FAILED(VariantChangeType(entry.Get(), answer.Get(), 0, VT_BSTR))) throw AutomationError(13, "");
        return com::ToUtf8(V_BSTR(entry.Get()));
    }

  private:
    void Call(const wchar_t* name) {
        com::InvokeOrThrow(popup_.Get(), PopupIds(), name, DISPATCH_METHOD, {}, nullptr, kSourceEngine);
    }
    ComPtr<IDispatch> popup_;
};

class ComEngineController final : public EngineController {
  public:
    ComEngineController() { controller_ = ThreadController(reused_); }

    std::unique_ptr<EnginePopup> PopupInstance(int32_t lngHwnd, int32_t lngMemLoc, int32_t& nType) override {
        com::Variant popup;
        Call(L"PopupInstance",
             {com::LongValue(lngHwnd), com::LongValue(lngMemLoc), com::LongReference(&nType)}, popup.Get());
        if (V_VT(popup.Get()) != VT_DISPATCH || V_DISPATCH(popup.Get()) == nullptr)
            throw MissingObjectError();
        KeepPopup(V_DISPATCH(popup.Get()));
        return std::make_unique<ComEnginePopup>(ComPtr<IDispatch>(V_DISPATCH(popup.Get())));
    }
    void Release(int32_t lngHwnd, int32_t lngObjectPtr, int32_t& nType) override {
        Call(L"Release", {com::LongValue(lngHwnd), com::LongValue(lngObjectPtr), com::LongReference(&nType)},
             nullptr);
    }

  private:
    // A kept controller whose engine has ended is let go, and the call goes once more to a new one,
    // which starts the engine as creating by ProgID does.
    void Call(const wchar_t* name, const std::vector<VARIANT>& arguments, VARIANT* result) {
        com::ExcepInfo info;
        HRESULT hr = com::InvokeWithIds(controller_.Get(), ControllerIds(), name, DISPATCH_METHOD, arguments,
                                        result, info.Get());
        if (reused_ && EngineGone(hr)) {
            controller_.Reset();
            DropThreadEngine();
            controller_ = ThreadController(reused_);
            hr = com::InvokeWithIds(controller_.Get(), ControllerIds(), name, DISPATCH_METHOD, arguments, result,
                                    info.Get());
        }
        if (FAILED(hr)) throw com::ToAutomationError(hr, *info, kSourceEngine);
    }

    ComPtr<IDispatch> controller_;
    bool reused_ = false;
};

}  // namespace

ComEngineLink::ComEngineLink() {
    ++t_engine.links;
}

ComEngineLink::~ComEngineLink() {
    if (--t_engine.links == 0) DropThreadEngine();
}

std::unique_ptr<EngineController> ComEngineLink::Create() {
    return std::make_unique<ComEngineController>();
}

}  // namespace velmora::toolbar::shell
