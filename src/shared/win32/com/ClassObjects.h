#pragma once
// The class objects an exe server offers to COM, revoked together.
#include "shared/win32/WinInclude.h"

#include <vector>

namespace velmora::com {

class ClassObjects {
  public:
    ClassObjects() = default;
    ClassObjects(const ClassObjects&) = delete;
    ClassObjects& operator=(const ClassObjects&) = delete;
    ~ClassObjects() { RevokeAll(); }

    // Offers factory for clsid to every client (REGCLS_MULTIPLEUSE).
    HRESULT Register(REFCLSID clsid, IUnknown* factory);
    void RevokeAll();

  private:
    std::vector<DWORD> cookies_;
};

}  // namespace velmora::com
