/*
 * Registers an exe server's class factories with COM and keeps each successful cookie, so
 * RevokeAll revokes exactly those; clearing lets the destructor follow an explicit RevokeAll
 * harmlessly.
 */
#include "shared/win32/com/ClassObjects.h"

namespace velmora::com {

HRESULT ClassObjects::Register(REFCLSID clsid, IUnknown* factory) {
    DWORD cookie = 0;
    const HRESULT hr =
        CoRegisterClassObject(clsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    if (SUCCEEDED(hr)) cookies_.push_back(cookie);
    return hr;
}

void ClassObjects::RevokeAll() {
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
    cookies_.clear();
}

}  // namespace velmora::com
