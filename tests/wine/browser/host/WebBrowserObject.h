/*
 * BrowserPort is the narrow interface through which the object calls back into its window. The
 * object holds the port without owning it, and Detach cuts it off. WebBrowserObject is built only
 * through Create, counts its own references starting at one, and deletes itself in Release. Events
 * leave through the single DWebBrowserEvents2 connection point its base provides.
 */
#pragma once
// The browser's automation object, as a band reaches it through its site: IWebBrowser2 (dual, its
// IDispatch served by the registered SHDocVw type library) and the connection point of
// DWebBrowserEvents2. Members a band does not need answer E_NOTIMPL.
#include "shared/win32/WinInclude.h"

#include <exdisp.h>
#include <ocidl.h>
#include <servprov.h>
#include <wrl/client.h>

#include <string>

#include "shared/win32/com/ConnectionPointContainer.h"

namespace velmora::browser {

// What the object asks of its browser window.
class BrowserPort {
  public:
    // Called by Navigate, and by Navigate2 without navOpenInNewWindow, with the address text as
    // given.
    virtual void StartNavigation(const std::wstring& url) = 0;
    // Navigate2 with navOpenInNewWindow: a new browser window at url, asked for as a page's would be.
    virtual void StartNewWindow(const std::wstring& url) = 0;
    // May return empty; get_Document then hands the caller null with S_OK.
    virtual Microsoft::WRL::ComPtr<IDispatch> CurrentDocument() = 0;
    // Read by get_LocationURL; get_LocationName and get_StatusText read the next two.
    virtual std::wstring CurrentUrl() = 0;
    virtual std::wstring CurrentTitle() = 0;
    virtual std::wstring CurrentStatus() = 0;
    // Called by put_StatusText with a null BSTR turned into empty text.
    virtual void ShowStatus(const std::wstring& text) = 0;
    // Used by get_HWND and get_Visible.
    virtual HWND FrameWindow() = 0;
    virtual void GoBack() = 0;
    virtual void Quit() = 0;

  protected:
    // Protected and non-virtual: the object never deletes its port, and a port cannot be deleted
    // through this interface.
    ~BrowserPort() = default;
};

// QueryInterface hands out the IWebBrowser2 base for the browser, dispatch and unknown ids, plus
// the connection-point and service-provider bases.
class WebBrowserObject final : public IWebBrowser2,
                               public com::SingleConnectionPointContainer,
                               public IServiceProvider {
  public:
    // The only way to make one; the constructor is private.
    static Microsoft::WRL::ComPtr<WebBrowserObject> Create(BrowserPort* port);

    // The window is going: from now on every member answers as for a closed browser.
    void Detach() { port_ = nullptr; }

    // Fires BeforeNavigate2 in the documented layout; true when a sink cancelled the navigation.
    bool FireBeforeNavigate2(IDispatch* target, const std::wstring& url, const std::wstring& frameName);
    // Fired before a window that a page asks for is created, NewWindow2 first; true when a sink cancelled
    // it. A browser object a sink offers for the new window is let go: the host always makes its own.
    bool FireNewWindow2();
    // Carries the url, the opener's address and flags after the leading ppDisp and Cancel; true
    // when a sink cancelled.
    bool FireNewWindow3(const std::wstring& url, const std::wstring& opener, DWORD flags);
    // target is borrowed for the call, here and in FireDocumentComplete.
    void FireNavigateComplete2(IDispatch* target, const std::wstring& url);
    void FireDocumentComplete(IDispatch* target, const std::wstring& url);
    // The text goes to sinks by value and is freed after the call, as in FireStatusTextChange.
    void FireTitleChange(const std::wstring& title);
    void FireStatusTextChange(const std::wstring& text);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    // The count lives in references_; Release deletes the object when it reaches zero.
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    // Only index 0 exists, taken from the SHDocVw type library.
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    // Fails with DISP_E_UNKNOWNINTERFACE unless iid is IID_NULL.
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, UINT* argError) override;

    // IServiceProvider: the browser answers for itself.
    STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** object) override;

    // IWebBrowser
    STDMETHODIMP GoBack() override;
    STDMETHODIMP GoForward() override { return E_NOTIMPL; }
    STDMETHODIMP GoHome() override { return E_NOTIMPL; }
    STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
    STDMETHODIMP Navigate(BSTR url, VARIANT* flags, VARIANT* frame, VARIANT* postData,
                          VARIANT* headers) override;
    STDMETHODIMP Refresh() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh2(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP Stop() override { return E_NOTIMPL; }
    // Returns this object's own IDispatch, as get_Parent does.
    STDMETHODIMP get_Application(IDispatch** application) override;
    STDMETHODIMP get_Parent(IDispatch** parent) override;
    // Succeeds with null: there is no container.
    STDMETHODIMP get_Container(IDispatch** container) override;
    STDMETHODIMP get_Document(IDispatch** document) override;
    STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL* value) override;
    STDMETHODIMP get_Type(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Left(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Left(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Top(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Top(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Width(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Width(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Height(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Height(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationName(BSTR* name) override;
    STDMETHODIMP get_LocationURL(BSTR* url) override;
    // Always false.
    STDMETHODIMP get_Busy(VARIANT_BOOL* busy) override;

    // IWebBrowserApp
    STDMETHODIMP Quit() override;
    STDMETHODIMP ClientToWindow(int*, int*) override { return E_NOTIMPL; }
    STDMETHODIMP PutProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP GetProperty(BSTR, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Name(BSTR* name) override;
    // The frame window, or 0 after Detach.
    STDMETHODIMP get_HWND(SHANDLE_PTR* window) override;
    STDMETHODIMP get_FullName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Path(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Visible(VARIANT_BOOL* visible) override;
    STDMETHODIMP put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusText(BSTR* text) override;
    STDMETHODIMP put_StatusText(BSTR text) override;
    STDMETHODIMP get_ToolBar(int*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ToolBar(int) override { return E_NOTIMPL; }
    STDMETHODIMP get_MenuBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullScreen(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_FullScreen(VARIANT_BOOL) override { return E_NOTIMPL; }

    // IWebBrowser2
    STDMETHODIMP Navigate2(VARIANT* url, VARIANT* flags, VARIANT* frame, VARIANT* postData,
                           VARIANT* headers) override;
    STDMETHODIMP QueryStatusWB(OLECMDID, OLECMDF*) override { return E_NOTIMPL; }
    STDMETHODIMP ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    // Always READYSTATE_COMPLETE.
    STDMETHODIMP get_ReadyState(READYSTATE* state) override;
    STDMETHODIMP get_Offline(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Offline(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Silent(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Silent(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_TheaterMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_TheaterMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_AddressBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_AddressBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Resizable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Resizable(VARIANT_BOOL) override { return E_NOTIMPL; }

  private:
    // Private, so only Create builds the object.
    explicit WebBrowserObject(BrowserPort* port);
    // Private, so only Release deletes it, once the count reaches zero.
    ~WebBrowserObject() override = default;
    // Loads the type info on first use and caches it; returns null while it cannot be loaded.
    ITypeInfo* TypeInfo();

    // Starts at 1 for the reference that Create returns.
    ULONG references_ = 1;
    // Not owned; null after Detach, and every member that forwards to it checks for that first.
    BrowserPort* port_;
    Microsoft::WRL::ComPtr<ITypeInfo> typeInfo_;
};

}  // namespace velmora::browser
