#pragma once
// A class factory whose objects come from a creator function. An executable's registered factory holds
// no module lock (it must not keep its server alive); a DLL's does, so that the DLL is not unloaded
// while a client holds its factory. LockServer locks in both.
#include "shared/win32/WinInclude.h"

#include <functional>

#include "shared/win32/com/RefCount.h"

namespace velmora::com {

class ClassFactory final : public IClassFactory {
  public:
    // Creates a new object and queries it for iid.
    using Creator = std::function<HRESULT(REFIID iid, void** object)>;

    enum class Lifetime { Unlocked, LocksModule };

    explicit ClassFactory(Creator creator, Lifetime lifetime = Lifetime::Unlocked);
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return references_.Increment(); }
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;

  private:
    ~ClassFactory();

    RefCount references_;
    Creator creator_;
    Lifetime lifetime_;
};

}  // namespace velmora::com
