/*
 * A COM class factory that hands object creation to a stored creator and deletes itself when its
 * reference count reaches zero. Its optional module lock is taken in the constructor and dropped
 * in the destructor, so over the factory's life the lock and unlock stay paired.
 */
#include "shared/win32/com/ClassFactory.h"

#include "shared/win32/com/Guarded.h"
#include "shared/win32/com/ModuleLock.h"

namespace velmora::com {

ClassFactory::ClassFactory(Creator creator, Lifetime lifetime)
    : creator_(std::move(creator)), lifetime_(lifetime) {
    if (lifetime_ == Lifetime::LocksModule) ModuleLock::Lock();
}

ClassFactory::~ClassFactory() {
    if (lifetime_ == Lifetime::LocksModule) ModuleLock::Unlock();
}

STDMETHODIMP ClassFactory::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ClassFactory::Release() {
    const ULONG remaining = references_.Decrement();
    // remaining is a local, so returning it after delete this reads nothing from the freed object.
    if (remaining == 0) delete this;
    return remaining;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // *object was cleared just above, so both refused aggregation and a failing creator leave the
    // caller nothing to release.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return Guarded([&] { return creator_(iid, object); });
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
    if (lock) {
        ModuleLock::Lock();
    } else {
        ModuleLock::Unlock();
    }
    return S_OK;
}

}  // namespace velmora::com
