#pragma once
// A class factory whose objects come from a creator function. It holds no module lock itself (a
// registered factory must not keep its server alive); LockServer does.
#include "shared/win32/WinInclude.h"

#include <functional>

namespace velmora::com {

class ClassFactory final : public IClassFactory {
  public:
    // Creates a new object and queries it for iid.
    using Creator = std::function<HRESULT(REFIID iid, void** object)>;

    explicit ClassFactory(Creator creator) : creator_(std::move(creator)) {}
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;

  private:
    ~ClassFactory() = default;

    ULONG references_ = 1;
    Creator creator_;
};

}  // namespace velmora::com
