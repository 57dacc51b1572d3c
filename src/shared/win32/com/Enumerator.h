#pragma once
// A COM enumerator over a snapshot of items taken when it is made (IEnumConnections, IEnumConnectionPoints).
#include "shared/win32/WinInclude.h"

#include <ocidl.h>

#include <algorithm>
#include <vector>

#include "shared/win32/com/Guarded.h"
#include "shared/win32/com/ModuleLock.h"
#include "shared/win32/com/RefCount.h"

namespace velmora::com {

// Policy: static void Copy(Item& to, const Item& from) takes a reference; static void Clear(Item&) drops it.
template <typename IEnum, typename Item, typename Policy>
class Enumerator final : public IEnum {
  public:
    explicit Enumerator(const std::vector<Item>& items, size_t position = 0) : position_(position) {
        items_.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) Policy::Copy(items_[i], items[i]);
    }
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IEnum))) {
            *object = static_cast<IEnum*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return references_.Increment(); }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG remaining = references_.Decrement();
        if (remaining == 0) delete this;
        return remaining;
    }

    STDMETHODIMP Next(ULONG count, Item* out, ULONG* fetched) override {
        if (out == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
        ULONG given = 0;
        for (; given < count && position_ < items_.size(); ++given, ++position_) {
            Policy::Copy(out[given], items_[position_]);
        }
        if (fetched != nullptr) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        const size_t left = items_.size() - position_;
        position_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        position_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnum** copy) override {
        if (copy == nullptr) return E_POINTER;
        *copy = nullptr;
        return Guarded([&] {
            *copy = new Enumerator(items_, position_);
            return S_OK;
        });
    }

  private:
    ~Enumerator() {
        for (Item& item : items_) Policy::Clear(item);
    }

    ScopedModuleLock lock_;
    RefCount references_;
    std::vector<Item> items_;
    size_t position_;
};

struct ConnectDataPolicy {
    static void Copy(CONNECTDATA& to, const CONNECTDATA& from) {
        to = from;
        if (to.pUnk != nullptr) to.pUnk->AddRef();
    }
    static void Clear(CONNECTDATA& item) {
        if (item.pUnk != nullptr) item.pUnk->Release();
        item.pUnk = nullptr;
    }
};

struct InterfacePolicy {
    template <typename T>
    static void Copy(T*& to, T* const& from) {
        to = from;
        if (to != nullptr) to->AddRef();
    }
    template <typename T>
    static void Clear(T*& item) {
        if (item != nullptr) item->Release();
        item = nullptr;
    }
};

using ConnectionEnumerator = Enumerator<IEnumConnections, CONNECTDATA, ConnectDataPolicy>;
using ConnectionPointEnumerator = Enumerator<IEnumConnectionPoints, IConnectionPoint*, InterfacePolicy>;

}  // namespace velmora::com
