#pragma once
// A reference-counted automation object whose IDispatch is driven by a table of members. Derived
// classes build the table and answer any further interfaces; the object holds a module lock for its life.
#include "shared/win32/WinInclude.h"

#include <oaidl.h>

#include <wrl/client.h>

#include <string>

#include "shared/win32/com/DispatchTable.h"
#include "shared/win32/com/ModuleLock.h"
#include "shared/win32/com/RefCount.h"

namespace velmora::com {

class DispatchObject : public IDispatch {
  public:
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT nameCount, LCID locale,
                               DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, UINT* argError) override;

  protected:
    // dispatchIid is the dispinterface the object implements; errors without a source name errorSource.
    DispatchObject(REFIID dispatchIid, Microsoft::WRL::ComPtr<ITypeInfo> typeInfo, std::string errorSource);
    virtual ~DispatchObject() = default;

    void SetMembers(DispatchTable members) { members_ = std::move(members); }
    // A further interface of the derived object, not yet AddRef'ed; null when it has none.
    virtual IUnknown* FindInterface(REFIID iid) { return nullptr; }

  private:
    HRESULT InvokeMember(const DispatchMember& member, DISPPARAMS& params, VARIANT* result,
                         EXCEPINFO* excepInfo, UINT* argError);

    ScopedModuleLock lock_;
    RefCount references_;
    IID dispatchIid_;
    Microsoft::WRL::ComPtr<ITypeInfo> typeInfo_;
    std::string errorSource_;
    DispatchTable members_;
};

}  // namespace velmora::com
