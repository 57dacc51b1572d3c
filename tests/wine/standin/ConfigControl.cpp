// The stand-in's automation object: a hand-written IDispatch with the two members the engine calls.
#include <atomic>
#include <string>

#include "StandinServer.h"
#include "StandinTexts.h"

namespace velmora::standin {

namespace {

enum : DISPID { kDispConfigInstance = 1, kDispReleaseConfig = 2 };

class ConfigControl final : public IDispatch {
public:
    explicit ConfigControl(StandinState& state) : state_(state) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT* argError) override;

private:
    HRESULT ConfigInstance(const DISPPARAMS& params, UINT* argError);
    HRESULT ReleaseConfig();
    void ConnectEngine();

    std::atomic<ULONG> refs_{1};
    StandinState& state_;
};

HRESULT ConfigControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (names == nullptr || ids == nullptr || count == 0) return E_POINTER;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (lstrcmpiW(names[0], texts::kConfigInstance) == 0) {
        ids[0] = kDispConfigInstance;
    } else if (lstrcmpiW(names[0], texts::kReleaseConfig) == 0) {
        ids[0] = kDispReleaseConfig;
    } else {
        return DISP_E_UNKNOWNNAME;
    }
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT ConfigControl::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                              UINT* argError) {
    if (params == nullptr) return E_POINTER;
    if (result != nullptr) VariantInit(result);
    switch (id) {
        case kDispConfigInstance:
            if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            return ConfigInstance(*params, argError);
        case kDispReleaseConfig:
            if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
            return ReleaseConfig();
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT ConfigControl::ConfigInstance(const DISPPARAMS& params, UINT* argError) {
    LONG showType = 0;
    if (!winetest::Variant(params.rgvarg[0]).ToLong(showType)) {
        if (argError != nullptr) *argError = 0;
        return DISP_E_TYPEMISMATCH;
    }
    AppendLogLine(state_.logPath, texts::kConfigInstanceLine + std::to_string(showType));
    if (!state_.engine) ConnectEngine();
    // The settings object the real one returns is dropped by every caller: returning nothing is enough.
    return S_OK;
}

// As the real configuration manager's settings window does when it is created.
void ConfigControl::ConnectEngine() {
    auto engine = std::make_unique<winetest::EngineClient>();
    if (SUCCEEDED(engine->Connect(state_.window, winetest::kConfigManagerClient))) state_.engine = std::move(engine);
}

HRESULT ConfigControl::ReleaseConfig() {
    AppendLogLine(state_.logPath, texts::kReleaseConfigLine);
    // The engine may end inside this call, when it was the last client: its failure is expected.
    if (state_.engine) state_.engine->Release();
    state_.engine.reset();
    // The reply to this call goes out before the loop sees the quit request.
    PostQuitMessage(0);
    return S_OK;
}

}  // namespace

IDispatch* NewConfigControl(StandinState& state) { return new ConfigControl(state); }

}  // namespace velmora::standin
