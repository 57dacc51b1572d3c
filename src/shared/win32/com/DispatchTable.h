#pragma once
// The members of a table-driven IDispatch: a name, a DISPID and a handler that reads its arguments in
// their declared order and writes the result.
#include "shared/win32/WinInclude.h"

#include <oaidl.h>

#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::com {

// Thrown by an argument reader; Invoke returns hr and reports the argument's position.
struct DispatchFault {
    HRESULT hr;
    UINT argument;  // in declared order
};

// The positional arguments of one Invoke, in declared order (DISPPARAMS holds them reversed).
// By-reference arguments are read through their reference; values are converted as automation converts.
class DispatchArgs {
  public:
    explicit DispatchArgs(const DISPPARAMS& params) : params_(params) {}

    UINT Count() const { return params_.cArgs; }
    int32_t Long(UINT index) const;
    bool Bool(UINT index) const;
    std::string String(UINT index) const;
    // An object argument; null for Nothing.
    Microsoft::WRL::ComPtr<IDispatch> Object(UINT index) const;
    // Writes back through a by-reference argument (VT_BYREF|VT_I4 or VT_BYREF|VT_VARIANT); no effect
    // on an argument passed by value.
    void StoreLong(UINT index, int32_t value) const;

  private:
    VARIANT& At(UINT index) const;
    // The argument with one level of VT_BYREF|VT_VARIANT taken away.
    const VARIANT& Value(UINT index) const;
    void Convert(UINT index, VARTYPE type, VARIANT& out) const;

    const DISPPARAMS& params_;
};

// The result of one Invoke; the caller may not want one.
class DispatchResult {
  public:
    explicit DispatchResult(VARIANT* result) : result_(result) {}

    void SetLong(int32_t value);
    void SetBool(bool value);
    void SetString(const std::string& value);
    void SetObject(IDispatch* value);

  private:
    VARIANT* result_;
};

enum class MemberKind { Method, PropertyGet, PropertyPut };

using DispatchHandler = std::function<void(const DispatchArgs& args, DispatchResult& result)>;

struct DispatchMember {
    const wchar_t* name;
    DISPID id;
    MemberKind kind;
    UINT argumentCount;  // a property put counts its value
    DispatchHandler handler;
};

using DispatchTable = std::vector<DispatchMember>;

// The member that answers an Invoke of id with these flags, or null.
const DispatchMember* FindMember(const DispatchTable& table, DISPID id, WORD flags);
// The DISPID of a member name, compared without regard to case; DISPID_UNKNOWN when none.
DISPID FindDispId(const DispatchTable& table, const wchar_t* name);

}  // namespace velmora::com
