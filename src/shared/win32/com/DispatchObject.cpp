/*
 * Implements IDispatch from a DispatchTable. GetIDsOfNames maps a name to a member's id, and
 * Invoke chooses the member by id and call flags, checks the argument shape, then runs its
 * handler. InvokeMember turns handler exceptions into HRESULTs: an AutomationError becomes a
 * filled EXCEPINFO, and a DispatchFault becomes its own code together with the failing argument's
 * position. The object counts its own references and deletes itself at zero.
 */
#include "shared/win32/com/DispatchObject.h"

#include <new>

#include "shared/win32/com/AutomationFault.h"

namespace velmora::com {

DispatchObject::DispatchObject(REFIID dispatchIid, Microsoft::WRL::ComPtr<ITypeInfo> typeInfo,
                               std::string errorSource)
    : dispatchIid_(dispatchIid), typeInfo_(std::move(typeInfo)), errorSource_(std::move(errorSource)) {}

STDMETHODIMP DispatchObject::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    IUnknown* found = nullptr;
    // The dispinterface IID, IDispatch and IUnknown all return the same pointer, so identity
    // comparisons through IUnknown hold.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, dispatchIid_)) {
        found = static_cast<IDispatch*>(this);
    } else {
        found = FindInterface(iid);
    }
    *object = found;
    if (found == nullptr) return E_NOINTERFACE;
    // FindInterface returns a pointer without a reference, so the reference the caller will own is
    // taken here.
    found->AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) DispatchObject::AddRef() {
    return references_.Increment();
}

STDMETHODIMP_(ULONG) DispatchObject::Release() {
    const ULONG remaining = references_.Decrement();
    if (remaining == 0) delete this;
    return remaining;
}

STDMETHODIMP DispatchObject::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = typeInfo_ ? 1 : 0;
    return S_OK;
}

STDMETHODIMP DispatchObject::GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) {
    if (typeInfo == nullptr) return E_POINTER;
    *typeInfo = nullptr;
    if (index != 0 || !typeInfo_) return DISP_E_BADINDEX;
    return typeInfo_.CopyTo(typeInfo);
}

STDMETHODIMP DispatchObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT nameCount, LCID, DISPID* ids) {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (nameCount == 0) return S_OK;
    if (names == nullptr || ids == nullptr) return E_POINTER;
    ids[0] = FindDispId(members_, names[0]);
    // Named arguments are not supported: their names stay unknown.
    for (UINT i = 1; i < nameCount; ++i) ids[i] = DISPID_UNKNOWN;
    // ids[0] is filled even when the result is an error. Example: names {Count, index} return
    // Count's id and DISPID_UNKNOWN together with DISP_E_UNKNOWNNAME.
    return ids[0] != DISPID_UNKNOWN && nameCount == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

STDMETHODIMP DispatchObject::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                    VARIANT* result, EXCEPINFO* excepInfo, UINT* argError) {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (params == nullptr) return E_INVALIDARG;
    const DispatchMember* member = FindMember(members_, id, flags);
    if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
    const bool isPut = member->kind == MemberKind::PropertyPut;
    const UINT expectedNamed = isPut ? 1 : 0;
    // A property put must carry its value as the one named argument DISPID_PROPERTYPUT; every
    // other call must have no named arguments.
    if (params->cNamedArgs != expectedNamed) return isPut ? DISP_E_PARAMNOTOPTIONAL : DISP_E_NONAMEDARGS;
    if (isPut &&
        (params->rgdispidNamedArgs == nullptr || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)) {
        return DISP_E_PARAMNOTFOUND;
    }
    // cArgs includes that named value, so a put's argumentCount counts it too; the count must
    // match exactly, which leaves no optional arguments.
    if (params->cArgs != member->argumentCount) return DISP_E_BADPARAMCOUNT;
    // A handler may let the client drop its last reference (events and pending messages run inside it).
    Microsoft::WRL::ComPtr<IDispatch> keepAlive(this);
    return InvokeMember(*member, *params, result, excepInfo, argError);
}

HRESULT DispatchObject::InvokeMember(const DispatchMember& member, DISPPARAMS& params, VARIANT* result,
                                     EXCEPINFO* excepInfo, UINT* argError) {
    try {
        const DispatchArgs args(params);
        DispatchResult out(result);
        member.handler(args, out);
        return S_OK;
    } catch (const AutomationError& error) {
        return ReportAutomationError(error, errorSource_, excepInfo);
    } catch (const DispatchFault& fault) {
        // fault.argument counts in declared order and argError in rgvarg order: with 3 arguments,
        // argument 0 reports 2.
        if (argError != nullptr) *argError = params.cArgs - 1 - fault.argument;
        return fault.hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        // No exception may cross the COM boundary.
        return E_UNEXPECTED;
    }
}

}  // namespace velmora::com
