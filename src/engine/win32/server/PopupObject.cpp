#include "engine/win32/server/PopupObject.h"

#include <vector>

#include "Ospry.h"
#include "engine/EngineTexts.h"
#include "engine/win32/server/DispIds.h"
#include "shared/win32/com/Ownership.h"
#include "engine/win32/server/ServerContext.h"
#include "engine/win32/server/ServerTexts.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::engine::server {

using com::DispatchArgs;
using com::DispatchResult;
using com::MemberKind;

Microsoft::WRL::ComPtr<PopupObject> PopupObject::Create(ServerContext& context, std::shared_ptr<Popup> core) {
    return com::TakeOwnership(new PopupObject(context, std::move(core)));
}

PopupObject::PopupObject(ServerContext& context, std::shared_ptr<Popup> core)
    : DispatchObject(DIID__Popup, context.TypeInfo(DIID__Popup), std::string(engine::texts::kSourceEngine)),
      SingleConnectionPointContainer(DIID___Popup),
      core_(std::move(core)) {
    SetMembers(Members());
    core_->SetEventSink(this);
}

PopupObject::~PopupObject() {
    core_->SetEventSink(nullptr);
}

IUnknown* PopupObject::FindInterface(REFIID iid) {
    if (IsEqualIID(iid, IID_IConnectionPointContainer)) return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
}

com::DispatchTable PopupObject::Members() {
    Popup& popup = *core_;
    return {
        {L"BeforeNavigate2", dispid::kBeforeNavigate2, MemberKind::Method, 5,
         [&popup](const DispatchArgs& a, DispatchResult&) {
             popup.BeforeNavigate2(a.String(0), a.Bool(1), a.Long(2), a.Long(3), a.String(4));
         }},
        {L"IsRunning", dispid::kIsRunning, MemberKind::PropertyGet, 1,
         [this](const DispatchArgs& a, DispatchResult& r) { r.SetBool(IsRunning(a.Object(0).Get())); }},
        {L"StopPopups", dispid::kStopPopups, MemberKind::PropertyGet, 0,
         [&popup](const DispatchArgs&, DispatchResult& r) { r.SetBool(popup.StopPopups()); }},
        {L"StopPopups", dispid::kStopPopups, MemberKind::PropertyPut, 1,
         [&popup](const DispatchArgs& a, DispatchResult&) { popup.SetStopPopups(a.Bool(0)); }},
        {L"ParentHwnd", dispid::kParentHwnd, MemberKind::PropertyGet, 0,
         [&popup](const DispatchArgs&, DispatchResult& r) { r.SetLong(popup.ParentHwnd()); }},
        {L"ParentHwnd", dispid::kParentHwnd, MemberKind::PropertyPut, 1,
         [&popup](const DispatchArgs& a, DispatchResult&) { popup.SetParentHwnd(a.Long(0)); }},
        {L"ParentURL", dispid::kParentURL, MemberKind::PropertyGet, 0,
         [&popup](const DispatchArgs&, DispatchResult& r) { r.SetString(popup.ParentURL()); }},
        {L"ParentURL", dispid::kParentURL, MemberKind::PropertyPut, 1,
         [&popup](const DispatchArgs& a, DispatchResult&) { popup.SetParentURL(a.String(0)); }},
        {L"CurrentStatus", dispid::kCurrentStatus, MemberKind::PropertyGet, 0,
         [&popup](const DispatchArgs&, DispatchResult& r) {
             r.SetLong(static_cast<int32_t>(popup.CurrentStatus()));
         }},
        {L"StartKiller", dispid::kStartKiller, MemberKind::Method, 0,
         [&popup](const DispatchArgs&, DispatchResult&) { popup.StartKiller(); }},
        {L"StopKiller", dispid::kStopKiller, MemberKind::Method, 0,
         [&popup](const DispatchArgs&, DispatchResult&) { popup.StopKiller(); }},
        {L"PauseKiller", dispid::kPauseKiller, MemberKind::Method, 0,
         [&popup](const DispatchArgs&, DispatchResult&) { popup.PauseKiller(); }},
        {L"PopupKillerInterval", dispid::kPopupKillerInterval, MemberKind::PropertyGet, 0,
         [&popup](const DispatchArgs&, DispatchResult& r) { r.SetLong(popup.PopupKillerInterval()); }},
        {L"PopupKillerInterval", dispid::kPopupKillerInterval, MemberKind::PropertyPut, 1,
         [&popup](const DispatchArgs& a, DispatchResult&) { popup.SetPopupKillerInterval(a.Long(0)); }},
        {L"PauseInterval", dispid::kPauseInterval, MemberKind::PropertyGet, 0,
         [&popup](const DispatchArgs&, DispatchResult& r) { r.SetLong(popup.PauseInterval()); }},
        {L"PauseInterval", dispid::kPauseInterval, MemberKind::PropertyPut, 1,
         [&popup](const DispatchArgs& a, DispatchResult&) { popup.SetPauseInterval(a.Long(0)); }},
        {L"Reset", dispid::kReset, MemberKind::Method, 0,
         [&popup](const DispatchArgs&, DispatchResult&) { popup.Reset(); }},
        {L"LogFileName", dispid::kLogFileName, MemberKind::PropertyGet, 0,
         [&popup](const DispatchArgs&, DispatchResult& r) { r.SetString(popup.LogFileName()); }},
        {L"TestPopupKiller", dispid::kTestPopupKiller, MemberKind::Method, 0,
         [&popup](const DispatchArgs&, DispatchResult& r) { r.SetBool(popup.TestPopupKiller()); }},
        {L"BlockNewWindow", dispid::kBlockNewWindow, MemberKind::Method, 1,
         [&popup](const DispatchArgs& a, DispatchResult& r) {
             r.SetBool(popup.BlockNewWindow(a.String(0)));
         }},
        {L"RecordLastURL", dispid::kRecordLastURL, MemberKind::Method, 1,
         [&popup](const DispatchArgs& a, DispatchResult& r) { r.SetBool(popup.RecordLastURL(a.String(0))); }},
        {L"AllowOnce", dispid::kAllowOnce, MemberKind::Method, 1,
         [&popup](const DispatchArgs& a, DispatchResult&) { popup.AllowOnce(a.String(0)); }},
        {L"AllowSite", dispid::kAllowSite, MemberKind::Method, 1,
         [&popup](const DispatchArgs& a, DispatchResult& r) { r.SetString(popup.AllowSite(a.String(0))); }},
        {L"BlockNewWindow3", dispid::kBlockNewWindow3, MemberKind::Method, 2,
         [&popup](const DispatchArgs& a, DispatchResult& r) {
             r.SetBool(popup.BlockNewWindow3(a.String(0), a.Long(1)));
         }},
    };
}

bool PopupObject::IsRunning(IDispatch* oPopupController) {
    if (oPopupController == nullptr) {
        throw AutomationError(texts::kObjectNotSet, std::string(texts::kSourcePopup),
                              std::string(texts::kObjectNotSetText));
    }
    com::Variant refCount;
    com::InvokeOrThrow(oPopupController, L"RefCount", DISPATCH_PROPERTYGET, {}, refCount.Get(),
                       texts::kSourcePopup);
    if (FAILED(VariantChangeType(refCount.Get(), refCount.Get(), 0, VT_I4))) {
        throw AutomationError(kTypeMismatch, std::string(texts::kSourcePopup));
    }
    return core_->IsRunning(V_I4(refCount.Get()));
}

void PopupObject::Killed(WindowHandle hwnd, const std::string& strCaption) {
    com::Bstr caption(strCaption);
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = caption.Get();
    std::vector<VARIANT> arguments{com::LongValue(hwnd), text};
    Point().Fire(dispid::kKilledEvent, arguments);
}

void PopupObject::FireWithoutArguments(DISPID id) {
    std::vector<VARIANT> none;
    Point().Fire(id, none);
}

void PopupObject::Started() {
    FireWithoutArguments(dispid::kStartedEvent);
}
void PopupObject::Stopped() {
    FireWithoutArguments(dispid::kStoppedEvent);
}
void PopupObject::Paused() {
    FireWithoutArguments(dispid::kPausedEvent);
}
void PopupObject::Reset() {
    FireWithoutArguments(dispid::kResetEvent);
}

}  // namespace velmora::engine::server
