#pragma once
// Hands a fresh object's first reference to a ComPtr. mingw-w64's ComPtr::Attach adds a reference of its
// own (unlike Microsoft's), which would leak every object made with it.
#include <wrl/client.h>

namespace velmora::com {

template <typename T>
Microsoft::WRL::ComPtr<T> TakeOwnership(T* object) {
    Microsoft::WRL::ComPtr<T> owner;
    *owner.ReleaseAndGetAddressOf() = object;
    return owner;
}

}  // namespace velmora::com
