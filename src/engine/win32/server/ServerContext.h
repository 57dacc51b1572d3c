#pragma once
// What the engine's COM objects share: the one engine, the type library they describe themselves with,
// and the one COM object of the shared killer.
#include "shared/win32/WinInclude.h"

#include <wrl/client.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/Popup.h"

namespace velmora::engine::server {

class PopupObject;

class ServerContext {
  public:
    ServerContext(Engine& engine, Microsoft::WRL::ComPtr<ITypeLib> library);
    ServerContext(const ServerContext&) = delete;
    ServerContext& operator=(const ServerContext&) = delete;
    ~ServerContext();

    Engine& EngineState() { return engine_; }
    Microsoft::WRL::ComPtr<ITypeInfo> TypeInfo(REFGUID guid) const;

    // The COM object of core, made once and kept while the engine holds core, so that every client
    // gets the same object and its connections.
    Microsoft::WRL::ComPtr<PopupObject> PopupObjectFor(const std::shared_ptr<Popup>& core);
    // Drops the kept object once the engine no longer holds its core.
    void ForgetReleasedKiller();

  private:
    Engine& engine_;
    Microsoft::WRL::ComPtr<ITypeLib> library_;
    Microsoft::WRL::ComPtr<PopupObject> popupObject_;
};

}  // namespace velmora::engine::server
