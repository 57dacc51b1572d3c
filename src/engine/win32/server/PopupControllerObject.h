#pragma once
// PopupController: the creatable entry point. Each client's object is new; the state is the engine's.
#include "engine/PopupController.h"
#include "shared/win32/com/DispatchObject.h"

namespace velmora::engine::server {

class ServerContext;

class PopupControllerObject final : public com::DispatchObject {
  public:
    static Microsoft::WRL::ComPtr<PopupControllerObject> Create(ServerContext& context);

  private:
    explicit PopupControllerObject(ServerContext& context);

    com::DispatchTable Members();
    void PopupInstance(const com::DispatchArgs& args, com::DispatchResult& result);
    // The automation member Release; named apart from IUnknown::Release.
    void ReleaseClient(const com::DispatchArgs& args);

    ServerContext& context_;
    PopupController controller_;
};

}  // namespace velmora::engine::server
