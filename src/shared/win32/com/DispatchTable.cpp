/*
 * Reads and writes Invoke arguments by declared position, fills the result VARIANT, and finds
 * table members by id and call kind or by name. A bad argument throws DispatchFault with its
 * position, and a failed string allocation throws std::bad_alloc; DispatchObject::InvokeMember
 * turns both into HRESULTs.
 */
#include "shared/win32/com/DispatchTable.h"

#include <cwchar>

#include "shared/win32/com/ComText.h"

namespace velmora::com {

VARIANT& DispatchArgs::At(UINT index) const {
    if (index >= params_.cArgs) throw DispatchFault{DISP_E_BADPARAMCOUNT, index};
    // rgvarg holds the last argument first: with cArgs 3, index 0 reads rgvarg[2] and index 2
    // reads rgvarg[0].
    return params_.rgvarg[params_.cArgs - 1 - index];
}

const VARIANT& DispatchArgs::Value(UINT index) const {
    const VARIANT& arg = At(index);
    // Only one level of VT_BYREF|VT_VARIANT is unwrapped; a null reference returns the wrapper
    // itself.
    if (V_VT(&arg) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(&arg) != nullptr) return *V_VARIANTREF(&arg);
    return arg;
}

void DispatchArgs::Convert(UINT index, VARTYPE type, VARIANT& out) const {
    // VariantChangeType reads through VT_BYREF of simple types itself.
    const HRESULT hr = VariantChangeType(&out, const_cast<VARIANT*>(&Value(index)), 0, type);
    // Overflow keeps its own code; any other failure, such as text that is not a number, becomes a
    // type mismatch at this position.
    if (FAILED(hr)) throw DispatchFault{hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH, index};
}

int32_t DispatchArgs::Long(UINT index) const {
    // VariantChangeType needs an initialized output; Variant provides that and clears the
    // converted copy when it goes out of scope.
    Variant converted;
    Convert(index, VT_I4, *converted.Get());
    return V_I4(converted.Get());
}

bool DispatchArgs::Bool(UINT index) const {
    Variant converted;
    Convert(index, VT_BOOL, *converted.Get());
    return V_BOOL(converted.Get()) != VARIANT_FALSE;
}

std::string DispatchArgs::String(UINT index) const {
    Variant converted;
    Convert(index, VT_BSTR, *converted.Get());
    // The text is copied out before the Variant frees the converted BSTR.
    return ToUtf8(V_BSTR(converted.Get()));
}

Microsoft::WRL::ComPtr<IDispatch> DispatchArgs::Object(UINT index) const {
    const VARIANT& arg = Value(index);
    IUnknown* object = nullptr;
    switch (V_VT(&arg)) {
        case VT_EMPTY:
            return nullptr;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            object = V_UNKNOWN(&arg);
            break;
        case VT_BYREF | VT_DISPATCH:
        case VT_BYREF | VT_UNKNOWN:
            // A reference to nowhere is Nothing.
            object = V_UNKNOWNREF(&arg) != nullptr ? *V_UNKNOWNREF(&arg) : nullptr;
            break;
        default:
            throw DispatchFault{DISP_E_TYPEMISMATCH, index};
    }
    Microsoft::WRL::ComPtr<IDispatch> result;
    if (object != nullptr && FAILED(object->QueryInterface(IID_PPV_ARGS(&result)))) {
        throw DispatchFault{DISP_E_TYPEMISMATCH, index};
    }
    return result;
}

void DispatchArgs::StoreLong(UINT index, int32_t value) const {
    VARIANT& arg = At(index);
    // Only by-reference arguments receive the value; a by-value argument is left unchanged, with
    // no error.
    if (V_VT(&arg) == (VT_BYREF | VT_I4)) {
        *V_I4REF(&arg) = value;
    } else if (V_VT(&arg) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(&arg) != nullptr) {
        VARIANT& target = *V_VARIANTREF(&arg);
        VariantClear(&target);
        V_VT(&target) = VT_I4;
        V_I4(&target) = value;
    }
}

void DispatchResult::SetLong(int32_t value) {
    // A null result means the caller asked for none, so the value is dropped.
    if (result_ == nullptr) return;
    V_VT(result_) = VT_I4;
    V_I4(result_) = value;
}

void DispatchResult::SetBool(bool value) {
    if (result_ == nullptr) return;
    V_VT(result_) = VT_BOOL;
    V_BOOL(result_) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void DispatchResult::SetString(const std::string& value) {
    if (result_ == nullptr) return;
    BSTR text = Bstr(value).Detach();
    // Throwing here lets InvokeMember answer E_OUTOFMEMORY, rather than return a null BSTR as if
    // it were a value.
    if (text == nullptr) throw std::bad_alloc();
    V_VT(result_) = VT_BSTR;
    V_BSTR(result_) = text;
}

void DispatchResult::SetObject(IDispatch* value) {
    if (result_ == nullptr) return;
    if (value != nullptr) value->AddRef();
    V_VT(result_) = VT_DISPATCH;
    V_DISPATCH(result_) = value;
}

namespace {

bool Answers(MemberKind kind, WORD flags) {
    switch (kind) {
        case MemberKind::Method:
            return (flags & DISPATCH_METHOD) != 0;
        case MemberKind::PropertyGet:
            // Basic calls a property with arguments as a method.
            return (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0;
        case MemberKind::PropertyPut:
            return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    }
    return false;
}

}  // namespace

const DispatchMember* FindMember(const DispatchTable& table, DISPID id, WORD flags) {
    for (const DispatchMember& member : table) {
        // The first entry whose id and kind both match wins, so one id can carry separate get and
        // put entries that the flags tell apart.
        if (member.id == id && Answers(member.kind, flags)) return &member;
    }
    return nullptr;
}

DISPID FindDispId(const DispatchTable& table, const wchar_t* name) {
    if (name == nullptr) return DISPID_UNKNOWN;
    for (const DispatchMember& member : table) {
        // Names match without regard to case, and the first entry with that name supplies the id.
        if (_wcsicmp(member.name, name) == 0) return member.id;
    }
    return DISPID_UNKNOWN;
}

}  // namespace velmora::com
