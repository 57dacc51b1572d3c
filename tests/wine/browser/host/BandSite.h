#pragma once
// The site the browser gives its band: the band area's window (IOleWindow), the focus reports of the band
// (IInputObjectSite) and the browser's services (IServiceProvider: SID_SWebBrowserApp answers the browser
// object). It outlives the window when the band keeps it: then it answers as a site that has gone.
#include "shared/win32/WinInclude.h"

#include <ocidl.h>
#include <oleidl.h>
#include <servprov.h>
#include <shobjidl.h>
#include <wrl/client.h>

namespace velmora::browser {

// What the site asks of its browser window.
class SitePort {
  public:
    virtual HWND SiteWindow() = 0;
    virtual void BandFocusChanged(IUnknown* band, bool focused) = 0;
    virtual HRESULT QueryBrowserService(REFGUID service, REFIID iid, void** object) = 0;

  protected:
    ~SitePort() = default;
};

class BandSite final : public IOleWindow, public IInputObjectSite, public IServiceProvider {
  public:
    static Microsoft::WRL::ComPtr<BandSite> Create(SitePort* port);
    void Detach() { port_ = nullptr; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IOleWindow
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // IInputObjectSite
    STDMETHODIMP OnFocusChangeIS(IUnknown* band, BOOL focused) override;
    // IServiceProvider
    STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** object) override;

  private:
    explicit BandSite(SitePort* port) : port_(port) {}
    ~BandSite() = default;

    ULONG references_ = 1;
    SitePort* port_;
};

}  // namespace velmora::browser
