/*
 * Implements the band's site as a reference-counted COM object. Each interface call is passed on
 * to the SitePort it was created with. Once Detach has cleared that port, every call that needs it
 * fails or gives back null. A band that still holds the site after its window is gone therefore
 * gets the answers of a site that has gone.
 */
#include "BandSite.h"

#include "shared/win32/com/Ownership.h"

namespace velmora::browser {

Microsoft::WRL::ComPtr<BandSite> BandSite::Create(SitePort* port) {
    return com::TakeOwnership(new BandSite(port));
}

STDMETHODIMP BandSite::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    IUnknown* found = nullptr;
    // IUnknown is answered through the IOleWindow base, so every query for IUnknown returns the
    // same pointer, as COM identity requires.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow)) {
        found = static_cast<IOleWindow*>(this);
    } else if (IsEqualIID(iid, IID_IInputObjectSite)) {
        found = static_cast<IInputObjectSite*>(this);
    } else if (IsEqualIID(iid, IID_IServiceProvider)) {
        found = static_cast<IServiceProvider*>(this);
    }
    *object = found;
    // *object has already been set, so a failed query leaves it null.
    if (found == nullptr) return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) BandSite::AddRef() {
    return ++references_;
}

STDMETHODIMP_(ULONG) BandSite::Release() {
    // The count is copied before a possible delete, so nothing of the freed object is read
    // afterwards.
    const ULONG remaining = --references_;
    if (remaining == 0) delete this;
    return remaining;
}

STDMETHODIMP BandSite::GetWindow(HWND* window) {
    if (window == nullptr) return E_POINTER;
    *window = port_ ? port_->SiteWindow() : nullptr;
    // After Detach, or when the port has no window, the null window comes back with E_FAIL.
    return *window ? S_OK : E_FAIL;
}

STDMETHODIMP BandSite::OnFocusChangeIS(IUnknown* band, BOOL focused) {
    if (port_ == nullptr) return E_FAIL;
    port_->BandFocusChanged(band, focused != FALSE);
    return S_OK;
}

STDMETHODIMP BandSite::QueryService(REFGUID service, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // The out pointer is already null when the detached site fails.
    if (port_ == nullptr) return E_FAIL;
    return port_->QueryBrowserService(service, iid, object);
}

}  // namespace velmora::browser
