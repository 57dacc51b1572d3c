#pragma once
// No C++ exception may cross a COM boundary: a method body runs through Guarded, which answers
// E_OUTOFMEMORY for a failed allocation and E_UNEXPECTED for anything else.
#include "shared/win32/WinInclude.h"

#include <new>

namespace velmora::com {

template <typename Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace velmora::com
