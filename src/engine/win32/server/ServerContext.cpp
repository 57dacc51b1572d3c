#include "engine/win32/server/ServerContext.h"

#include "engine/win32/server/PopupObject.h"
#include "shared/win32/com/TypeLibrary.h"

namespace velmora::engine::server {

ServerContext::ServerContext(Engine& engine, Microsoft::WRL::ComPtr<ITypeLib> library)
    : engine_(engine), library_(std::move(library)) {}

ServerContext::~ServerContext() = default;

Microsoft::WRL::ComPtr<ITypeInfo> ServerContext::TypeInfo(REFGUID guid) const {
    return com::TypeInfoOf(library_.Get(), guid);
}

Microsoft::WRL::ComPtr<PopupObject> ServerContext::PopupObjectFor(const std::shared_ptr<Popup>& core) {
    if (!popupObject_ || popupObject_->Core() != core) popupObject_ = PopupObject::Create(*this, core);
    return popupObject_;
}

void ServerContext::ForgetReleasedKiller() {
    if (popupObject_ && popupObject_->Core() != engine_.sharedKiller) popupObject_.Reset();
}

}  // namespace velmora::engine::server
