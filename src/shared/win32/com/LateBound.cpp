#include "shared/win32/com/LateBound.h"

#include <algorithm>

#include "shared/win32/com/AutomationFault.h"

namespace velmora::com {

Microsoft::WRL::ComPtr<IDispatch> CreateByProgId(const wchar_t* progId, DWORD context, HRESULT* hr) {
    Microsoft::WRL::ComPtr<IDispatch> object;
    CLSID clsid{};
    HRESULT status = CLSIDFromProgID(progId, &clsid);
    if (SUCCEEDED(status)) status = CoCreateInstance(clsid, nullptr, context, IID_PPV_ARGS(&object));
    if (hr != nullptr) *hr = status;
    return SUCCEEDED(status) ? object : nullptr;
}

namespace {

HRESULT LookUp(IDispatch* object, const wchar_t* name, DISPID* id) {
    auto* names = const_cast<LPOLESTR>(name);
    return object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, id);
}

}  // namespace

HRESULT MemberIds::Find(IDispatch* object, const wchar_t* name, DISPID* id) {
    {
        std::lock_guard lock(mutex_);
        if (auto found = ids_.find(std::wstring_view(name)); found != ids_.end()) {
            *id = found->second;
            return S_OK;
        }
    }
    if (object == nullptr) return E_POINTER;
    const HRESULT hr = LookUp(object, name, id);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(mutex_);
    ids_.emplace(name, *id);
    return S_OK;
}

void MemberIds::Forget(const wchar_t* name) {
    std::lock_guard lock(mutex_);
    if (auto found = ids_.find(std::wstring_view(name)); found != ids_.end()) ids_.erase(found);
}

HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> arguments,
                     VARIANT* result, EXCEPINFO* excepInfo) {
    if (object == nullptr) return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = LookUp(object, name, &id);
    if (FAILED(hr)) return hr;
    return InvokeById(object, id, flags, std::move(arguments), result, excepInfo);
}

HRESULT InvokeById(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> arguments, VARIANT* result,
                   EXCEPINFO* excepInfo) {
    if (object == nullptr) return E_POINTER;
    std::reverse(arguments.begin(), arguments.end());
    DISPID putId = DISPID_PROPERTYPUT;
    const bool isPut = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    DISPPARAMS params{arguments.data(), isPut ? &putId : nullptr, static_cast<UINT>(arguments.size()),
                      isPut ? 1u : 0u};
    UINT argError = 0;
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excepInfo, &argError);
}

void InvokeOrThrow(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> arguments,
                   VARIANT* result, std::string_view errorSource) {
    ExcepInfo info;
    const HRESULT hr = InvokeByName(object, name, flags, std::move(arguments), result, info.Get());
    if (FAILED(hr)) throw ToAutomationError(hr, *info, errorSource);
}

HRESULT InvokeWithIds(IDispatch* object, MemberIds& ids, const wchar_t* name, WORD flags,
                      const std::vector<VARIANT>& arguments, VARIANT* result, EXCEPINFO* excepInfo) {
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = ids.Find(object, name, &id);
    if (SUCCEEDED(hr)) hr = InvokeById(object, id, flags, arguments, result, excepInfo);
    if (hr == DISP_E_MEMBERNOTFOUND) {
        ids.Forget(name);
        hr = ids.Find(object, name, &id);
        if (SUCCEEDED(hr)) hr = InvokeById(object, id, flags, arguments, result, excepInfo);
    }
    return hr;
}

void InvokeOrThrow(IDispatch* object, MemberIds& ids, const wchar_t* name, WORD flags,
                   std::vector<VARIANT> arguments, VARIANT* result, std::string_view errorSource) {
    ExcepInfo info;
    const HRESULT hr = InvokeWithIds(object, ids, name, flags, arguments, result, info.Get());
    if (FAILED(hr)) throw ToAutomationError(hr, *info, errorSource);
}

VARIANT LongValue(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

VARIANT LongReference(int32_t* value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_I4;
    V_I4REF(&v) = reinterpret_cast<LONG*>(value);
    return v;
}

VARIANT ObjectValue(IDispatch* value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = value;
    return v;
}

VARIANT TextValue(BSTR value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = value;
    return v;
}

VARIANT BoolValue(bool value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BOOL;
    V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

}  // namespace velmora::com
