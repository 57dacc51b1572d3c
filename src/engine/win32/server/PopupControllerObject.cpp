#include "engine/win32/server/PopupControllerObject.h"

#include "Ospry.h"
#include "engine/EngineTexts.h"
#include "engine/win32/server/DispIds.h"
#include "shared/win32/com/Ownership.h"
#include "engine/win32/server/PopupObject.h"
#include "engine/win32/server/ServerContext.h"

namespace velmora::engine::server {

using com::DispatchArgs;
using com::DispatchResult;
using com::MemberKind;

namespace {

// Argument positions shared by PopupInstance and Release.
constexpr UINT kHwndArgument = 0;
constexpr UINT kPointerArgument = 1;
constexpr UINT kTypeArgument = 2;

}  // namespace

Microsoft::WRL::ComPtr<PopupControllerObject> PopupControllerObject::Create(ServerContext& context) {
    return com::TakeOwnership(new PopupControllerObject(context));
}

PopupControllerObject::PopupControllerObject(ServerContext& context)
    : DispatchObject(DIID__PopupController, context.TypeInfo(DIID__PopupController),
                     std::string(engine::texts::kSourceEngine)),
      context_(context),
      controller_(context.EngineState()) {
    SetMembers(Members());
}

com::DispatchTable PopupControllerObject::Members() {
    return {
        {L"PopupInstance", dispid::kPopupInstance, MemberKind::Method, 3,
         [this](const DispatchArgs& a, DispatchResult& r) { PopupInstance(a, r); }},
        {L"Release", dispid::kRelease, MemberKind::Method, 3,
         [this](const DispatchArgs& a, DispatchResult&) { ReleaseClient(a); }},
        {L"RefCount", dispid::kRefCount, MemberKind::PropertyGet, 0,
         [this](const DispatchArgs&, DispatchResult& r) { r.SetLong(controller_.RefCount()); }},
        {L"ConfigStatus", dispid::kConfigStatus, MemberKind::PropertyGet, 0,
         [this](const DispatchArgs&, DispatchResult& r) { r.SetBool(controller_.ConfigStatus()); }},
        {L"SetPauseKey", dispid::kSetPauseKey, MemberKind::Method, 0,
         [this](const DispatchArgs&, DispatchResult&) { controller_.SetPauseKey(); }},
    };
}

void PopupControllerObject::PopupInstance(const DispatchArgs& args, DispatchResult& result) {
    int32_t nType = args.Long(kTypeArgument);
    std::shared_ptr<Popup> killer =
        controller_.PopupInstance(args.Long(kHwndArgument), args.Long(kPointerArgument), nType);
    args.StoreLong(kTypeArgument, nType);
    result.SetObject(context_.PopupObjectFor(killer).Get());
}

void PopupControllerObject::ReleaseClient(const DispatchArgs& args) {
    int32_t nType = args.Long(kTypeArgument);
    controller_.Release(args.Long(kHwndArgument), args.Long(kPointerArgument), nType);
    args.StoreLong(kTypeArgument, nType);
    context_.ForgetReleasedKiller();
}

}  // namespace velmora::engine::server
