/*
 * Declares the desk band object that the browser creates: a single COM object with one reference
 * count. It implements the band host interfaces, the site and input-object interfaces, persistence
 * and control-site methods that do nothing, and the dispatch-based input callback. It owns the
 * toolbar window m_form and the Band core band_. BandParts is implemented privately, so only the
 * core, through the reference it is given, drives the window, browser, focus and menu-mark steps.
 */
#pragma once
// Bar: the desk band the browser creates for each of its windows. It answers the band host interfaces,
// owns the toolbar window, hands it the browser found through the site, and carries the input-object
// callback through which the search box reports focus and keys.
#include "shared/win32/WinInclude.h"

#include <ocidl.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <atomic>

#include "Osprybar.h"
#include "shared/win32/com/ModuleLock.h"
#include "toolbar/Band.h"
#include "toolbar/win32/BandWindow.h"

namespace velmora::toolbar::shell {

// Private BandParts keeps the core's callbacks off the public surface and out of QueryInterface.
class BarObject final : public IDeskBand,
                        public IObjectWithSite,
                        public IInputObject,
                        public IPersistStream,
                        public IOleControlSite,
                        public _IInputObjectCallback,
                        private BandParts {
  public:
    // The only way to make the object. The constructor and destructor are private, so instances
    // live on the heap and end only through Release.
    static HRESULT Create(REFIID iid, void** object);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IOleWindow, IDockingWindow, IDeskBand
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL enterMode) override;
    STDMETHODIMP ShowDW(BOOL show) override;
    STDMETHODIMP CloseDW(DWORD reserved) override;
    STDMETHODIMP ResizeBorderDW(LPCRECT border, IUnknown* site, BOOL reserved) override;
    STDMETHODIMP GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) override;

    // IObjectWithSite
    STDMETHODIMP SetSite(IUnknown* site) override;
    STDMETHODIMP GetSite(REFIID iid, void** site) override;

    // IInputObject
    STDMETHODIMP UIActivateIO(BOOL activate, MSG* message) override;
    STDMETHODIMP HasFocusIO() override;
    STDMETHODIMP TranslateAcceleratorIO(MSG* message) override;

    // IPersist, IPersistStream
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream* stream) override;
    STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

    // IOleControlSite
    STDMETHODIMP OnControlInfoChanged() override;
    STDMETHODIMP LockInPlaceActive(BOOL lock) override;
    STDMETHODIMP GetExtendedControl(IDispatch** control) override;
    STDMETHODIMP TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override;
    STDMETHODIMP TranslateAccelerator(MSG* message, DWORD modifiers) override;
    STDMETHODIMP OnFocus(BOOL gotFocus) override;
    STDMETHODIMP ShowPropertyFrame() override;

    // IDispatch (of _IInputObjectCallback, through the type library)
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, UINT* argError) override;

    // _IInputObjectCallback
    STDMETHODIMP ButtonClicked(LONG ID) override;
    STDMETHODIMP HasFocus(VARIANT_BOOL* result) override;
    STDMETHODIMP OnFocus(VARIANT_BOOL Focused) override;
    STDMETHODIMP TranslateAccelerator(InputMessage* Msg, LONG* result) override;

  private:
    BarObject();
    ~BarObject();

    // BandParts
    void LoadWindow() override;
    void UnloadWindow() override;
    void AttachBrowserFromSite() override;
    void DetachBrowser() override;
    void TrackFocus() override;
    void UntrackFocus() override;
    void InstallMenuMarks() override;
    void RemoveMenuMarks() override;
    uint64_t SiteWindow() override;
    uint64_t AdoptWindow(uint64_t parent) override;
    void ShowWindow(uint64_t window, bool show) override;
    void ReportFocus(bool focused) override;

    ITypeInfo* CallbackTypeInfo();

    // As the first member, it is constructed before all the others and destroyed after them.
    com::ScopedModuleLock lock_;
    // Starts at 1 for the reference that Create holds until QueryInterface has given the caller
    // one.
    std::atomic<ULONG> references_{1};
    // Declared before band_, so it is built before the core takes *this and destroyed after the
    // core.
    BandWindow m_form;
    Band band_{*this};
    Microsoft::WRL::ComPtr<IUnknown> m_site;
    Microsoft::WRL::ComPtr<IInputObjectSite> m_inputSite;
    // Holds a value only while SetSite runs.
    Microsoft::WRL::ComPtr<IOleWindow> siteWindow_;
    // This handle and markedToolbar_ are remembered from TrackFocus and InstallMenuMarks, so the
    // undo steps act on the same windows.
    HWND m_searchBoxWindow = nullptr;
    HWND markedToolbar_ = nullptr;
    // Filled on first use by CallbackTypeInfo.
    Microsoft::WRL::ComPtr<ITypeInfo> typeInfo_;
};

}  // namespace velmora::toolbar::shell
