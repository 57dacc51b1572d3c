#pragma once
// Calls on an automation object by member name, as late-bound clients make them.
#include "shared/win32/WinInclude.h"

#include <oaidl.h>

#include <wrl/client.h>

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::com {

// Creates an object by its ProgID; hr tells why when null is returned.
Microsoft::WRL::ComPtr<IDispatch> CreateByProgId(const wchar_t* progId, DWORD context, HRESULT* hr);

// Invokes a member by name. arguments are in declared order and are not changed (by-reference ones write
// through their reference); a property put passes its value as the last argument. result and excepInfo
// may be null.
HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> arguments,
                     VARIANT* result, EXCEPINFO* excepInfo);

// The same, turning a failure into the AutomationError it stands for (source: errorSource when the callee
// gave none).
void InvokeOrThrow(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> arguments,
                   VARIANT* result, std::string_view errorSource);

// Member ids of one kind of object, looked up by name the first time and kept: a type library's ids do
// not change, so a client that calls the same members many times asks for each id once. Safe to share
// between threads (the lookup itself runs outside the lock: it may be a call to another process).
class MemberIds {
  public:
    HRESULT Find(IDispatch* object, const wchar_t* name, DISPID* id);
    void Forget(const wchar_t* name);

  private:
    std::mutex mutex_;
    std::map<std::wstring, DISPID, std::less<>> ids_;
};

// Invokes a member by its id; otherwise as InvokeByName.
HRESULT InvokeById(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> arguments, VARIANT* result,
                   EXCEPINFO* excepInfo);

// InvokeById with the member's id taken from ids. An object that no longer knows the kept id (another
// build of its server) gets one fresh lookup.
HRESULT InvokeWithIds(IDispatch* object, MemberIds& ids, const wchar_t* name, WORD flags,
                      const std::vector<VARIANT>& arguments, VARIANT* result, EXCEPINFO* excepInfo);

// InvokeWithIds, turning a failure into the AutomationError it stands for.
void InvokeOrThrow(IDispatch* object, MemberIds& ids, const wchar_t* name, WORD flags,
                   std::vector<VARIANT> arguments, VARIANT* result, std::string_view errorSource);

// Argument builders; none of them owns anything.
VARIANT LongValue(int32_t value);
VARIANT LongReference(int32_t* value);
VARIANT ObjectValue(IDispatch* value);
VARIANT TextValue(BSTR value);
VARIANT BoolValue(bool value);

}  // namespace velmora::com
