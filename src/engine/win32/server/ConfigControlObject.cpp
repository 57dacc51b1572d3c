#include "engine/win32/server/ConfigControlObject.h"

#include "Ospry.h"
#include "engine/EngineTexts.h"
#include "engine/win32/server/DispIds.h"
#include "shared/win32/com/Ownership.h"
#include "engine/win32/server/ServerContext.h"

namespace velmora::engine::server {

using com::DispatchArgs;
using com::DispatchResult;
using com::MemberKind;

Microsoft::WRL::ComPtr<ConfigControlObject> ConfigControlObject::Create(ServerContext& context) {
    return com::TakeOwnership(new ConfigControlObject(context));
}

ConfigControlObject::ConfigControlObject(ServerContext& context)
    : DispatchObject(DIID__ConfigControl, context.TypeInfo(DIID__ConfigControl),
                     std::string(engine::texts::kSourceEngine)),
      control_(context.EngineState().ports.configManager) {
    SetMembers(Members());
}

com::DispatchTable ConfigControlObject::Members() {
    return {
        {L"StartConfigManager", dispid::kStartConfigManager, MemberKind::Method, 1,
         [this](const DispatchArgs& a, DispatchResult&) {
             int32_t nShowType = a.Long(0);
             control_.StartConfigManager(nShowType);
             a.StoreLong(0, nShowType);
         }},
        {L"CloseConfigManager", dispid::kCloseConfigManager, MemberKind::Method, 0,
         [this](const DispatchArgs&, DispatchResult&) { control_.CloseConfigManager(); }},
    };
}

}  // namespace velmora::engine::server
