#pragma once
// The test band: answers the desk-band interfaces, keeps an edit field that reports its focus to the
// site, listens to the browser's events through its connection point, and records every call in the log.
#include "shared/win32/WinInclude.h"

#include <ocidl.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <string>

namespace velmora::testband {

void Record(int band, const std::wstring& call);
extern LONG g_objects;

class TestBand final : public IDeskBand, public IObjectWithSite, public IInputObject {
  public:
    TestBand();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IOleWindow
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // IDockingWindow
    STDMETHODIMP ShowDW(BOOL show) override;
    STDMETHODIMP CloseDW(DWORD) override;
    STDMETHODIMP ResizeBorderDW(LPCRECT, IUnknown*, BOOL) override { return E_NOTIMPL; }
    // IDeskBand
    STDMETHODIMP GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) override;
    // IObjectWithSite
    STDMETHODIMP SetSite(IUnknown* site) override;
    STDMETHODIMP GetSite(REFIID iid, void** site) override;
    // IInputObject
    STDMETHODIMP UIActivateIO(BOOL activate, MSG*) override;
    STDMETHODIMP HasFocusIO() override { return hasFocus_ ? S_OK : S_FALSE; }
    STDMETHODIMP TranslateAcceleratorIO(MSG* message) override;

    void OnEvent(DISPID id, const DISPPARAMS& params);
    void FocusChanged(bool focused);

  private:
    ~TestBand();
    void Connect();
    void Disconnect();

    LONG references_ = 1;
    int number_;
    Microsoft::WRL::ComPtr<IUnknown> site_;
    Microsoft::WRL::ComPtr<IInputObjectSite> inputSite_;
    Microsoft::WRL::ComPtr<IConnectionPoint> point_;
    Microsoft::WRL::ComPtr<IDispatch> sink_;
    DWORD cookie_ = 0;
    HWND window_ = nullptr;
    HWND edit_ = nullptr;
    bool hasFocus_ = false;
    std::wstring lastNavigation_;  // the URL of the last BeforeNavigate2
};

}  // namespace velmora::testband
