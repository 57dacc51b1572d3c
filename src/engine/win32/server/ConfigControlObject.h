#pragma once
// ConfigControl: starts and closes the configuration manager; creatable, one call per object.
#include "engine/ConfigControl.h"
#include "shared/win32/com/DispatchObject.h"

namespace velmora::engine::server {

class ServerContext;

class ConfigControlObject final : public com::DispatchObject {
  public:
    static Microsoft::WRL::ComPtr<ConfigControlObject> Create(ServerContext& context);

  private:
    explicit ConfigControlObject(ServerContext& context);

    com::DispatchTable Members();

    ConfigControl control_;
};

}  // namespace velmora::engine::server
