#include "engine/win32/server/ComConfigManagerLink.h"

#include <wrl/client.h>

#include "engine/EngineTexts.h"
#include "engine/win32/server/ServerTexts.h"
#include "shared/AutomationError.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::engine::server {
namespace {

class ComConfigManagerObject final : public ConfigManagerObject {
  public:
    explicit ComConfigManagerObject(Microsoft::WRL::ComPtr<IDispatch> object) : object_(std::move(object)) {}

    void ConfigInstance(int32_t& nShowType) override {
        // The Config object it returns is not kept.
        com::Variant config;
        com::InvokeOrThrow(object_.Get(), L"ConfigInstance", DISPATCH_METHOD,
                           {com::LongReference(&nShowType)}, config.Get(), texts::kSourceConfigManager);
    }

    void ReleaseConfig() override {
        com::InvokeOrThrow(object_.Get(), L"ReleaseConfig", DISPATCH_METHOD, {}, nullptr,
                           texts::kSourceConfigManager);
    }

  private:
    Microsoft::WRL::ComPtr<IDispatch> object_;
};

}  // namespace

std::unique_ptr<ConfigManagerObject> ComConfigManagerLink::Create() {
    const std::wstring progId = com::ToWide(engine::texts::kProgIdConfigManager);
    HRESULT hr = S_OK;
    Microsoft::WRL::ComPtr<IDispatch> object = com::CreateByProgId(progId.c_str(), CLSCTX_LOCAL_SERVER, &hr);
    if (!object) {
        throw AutomationError(texts::kCannotCreateObject, std::string(texts::kSourceConfigManager),
                              std::string(texts::kCannotCreateObjectText));
    }
    return std::make_unique<ComConfigManagerObject>(std::move(object));
}

}  // namespace velmora::engine::server
