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

HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> arguments,
                     VARIANT* result, EXCEPINFO* excepInfo) {
    if (object == nullptr) return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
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
