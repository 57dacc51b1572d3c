/*
 * Implements the automation object over a BrowserPort. Property reads and navigation calls are
 * forwarded to the port; once the port is detached they return empty defaults or E_FAIL. The
 * IDispatch half is served from the SHDocVw type library, loaded on first use. Each Fire method
 * builds a DWebBrowserEvents2 argument list of VARIANTs and hands it to the single connection
 * point. By-reference arguments point into the Fire method's own locals, so what sinks write to
 * Cancel or ppDisp is read back after Fire returns. BSTRs the Fire methods allocate are freed
 * after the call, and dispatch pointers passed in are only borrowed.
 */
#include "WebBrowserObject.h"

#include <exdispid.h>
#include <shlguid.h>

#include <vector>

#include "shared/win32/com/ComText.h"
#include "shared/win32/com/Ownership.h"

namespace velmora::browser {

namespace {

using Microsoft::WRL::ComPtr;

// The length is passed explicitly, so embedded nulls are kept; the caller owns the returned BSTR.
BSTR Allocate(const std::wstring& text) {
    return SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
}

// A VARIANT argument passed by reference, as the browser passes most of its event arguments.
struct ByRef {
    // Owned by this struct. The destructor clears it, freeing the BSTR put here as well as
    // anything a sink wrote back through the reference.
    VARIANT value;
    ByRef() { VariantInit(&value); }
    ~ByRef() { VariantClear(&value); }
    // The result only points at value and owns nothing, so it needs no clearing, but the ByRef
    // must outlive it, including the Fire call.
    VARIANT Argument() {
        VARIANT argument;
        VariantInit(&argument);
        V_VT(&argument) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&argument) = &value;
        return argument;
    }
};

// No AddRef is taken, so the returned VARIANT must never be cleared.
VARIANT DispatchArgument(IDispatch* target) {
    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = VT_DISPATCH;
    V_DISPATCH(&argument) = target;  // borrowed for the call
    return argument;
}

// The text a URL argument holds; empty when it holds none.
std::wstring UrlText(const VARIANT* url) {
    if (url == nullptr) return {};
    VARIANT text;
    VariantInit(&text);
    // Any variant that converts to a string is accepted; one that does not gives empty text, which
    // Navigate2 rejects.
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(url), 0, VT_BSTR))) return {};
    // A null BSTR counts as empty text.
    std::wstring result = V_BSTR(&text) ? V_BSTR(&text) : L"";
    VariantClear(&text);
    return result;
}

}  // namespace

ComPtr<WebBrowserObject> WebBrowserObject::Create(BrowserPort* port) {
    // The only way to build the object, since the constructor is private.
    return com::TakeOwnership(new WebBrowserObject(port));
}

WebBrowserObject::WebBrowserObject(BrowserPort* port)
    : SingleConnectionPointContainer(DIID_DWebBrowserEvents2), port_(port) {}

STDMETHODIMP WebBrowserObject::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    IUnknown* found = nullptr;
    // IUnknown and IDispatch both come from the IWebBrowser2 base, so every IUnknown query returns
    // the same pointer, as COM identity requires.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IWebBrowser) ||
        IsEqualIID(iid, IID_IWebBrowserApp) || IsEqualIID(iid, IID_IWebBrowser2)) {
        found = static_cast<IWebBrowser2*>(this);
    } else if (IsEqualIID(iid, IID_IConnectionPointContainer)) {
        found = static_cast<IConnectionPointContainer*>(this);
    } else if (IsEqualIID(iid, IID_IServiceProvider)) {
        found = static_cast<IServiceProvider*>(this);
    }
    *object = found;
    // *object was already set to null above, so a failed query leaves nothing behind.
    if (found == nullptr) return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) WebBrowserObject::AddRef() {
    return ++references_;
}

STDMETHODIMP_(ULONG) WebBrowserObject::Release() {
    const ULONG remaining = --references_;
    // Returns the saved count, since members must not be touched after delete.
    if (remaining == 0) delete this;
    return remaining;
}

ITypeInfo* WebBrowserObject::TypeInfo() {
    // Loaded once and cached. If loading fails, typeInfo_ stays empty and the next call tries
    // again.
    if (!typeInfo_) {
        ComPtr<ITypeLib> library;
        if (SUCCEEDED(LoadRegTypeLib(LIBID_SHDocVw, 1, 1, LOCALE_NEUTRAL, &library))) {
            library->GetTypeInfoOfGuid(IID_IWebBrowser2, &typeInfo_);
        }
    }
    return typeInfo_.Get();
}

STDMETHODIMP WebBrowserObject::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = TypeInfo() ? 1 : 0;
    return S_OK;
}

STDMETHODIMP WebBrowserObject::GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) {
    if (typeInfo == nullptr) return E_POINTER;
    *typeInfo = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeInfo* info = TypeInfo();
    if (info == nullptr) return TYPE_E_LIBNOTREGISTERED;
    info->AddRef();
    *typeInfo = info;
    return S_OK;
}

STDMETHODIMP WebBrowserObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    ITypeInfo* info = TypeInfo();
    if (info == nullptr) return TYPE_E_LIBNOTREGISTERED;
    return DispGetIDsOfNames(info, names, count, ids);
}

STDMETHODIMP WebBrowserObject::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                      VARIANT* result, EXCEPINFO* excepInfo, UINT* argError) {
    // Only the IID_NULL form is accepted, as IDispatch::Invoke requires.
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = TypeInfo();
    if (info == nullptr) return TYPE_E_LIBNOTREGISTERED;
    // Holds a reference for the whole call, so a dispatched method such as Quit can cause the last
    // outside reference to go without the object being deleted while DispInvoke still uses it.
    ComPtr<IWebBrowser2> keepAlive(this);
    // DispInvoke calls this object's own IWebBrowser2 methods through the type info, so each
    // dispatched call lands in the members below.
    return DispInvoke(static_cast<IWebBrowser2*>(this), info, id, flags, params, result, excepInfo, argError);
}

STDMETHODIMP WebBrowserObject::QueryService(REFGUID service, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // Both service ids are answered by this object itself, for whichever interface iid names.
    if (IsEqualGUID(service, SID_SWebBrowserApp) || IsEqualGUID(service, IID_IWebBrowser2)) {
        return QueryInterface(iid, object);
    }
    return E_NOINTERFACE;
}

bool WebBrowserObject::FireBeforeNavigate2(IDispatch* target, const std::wstring& url,
                                           const std::wstring& frame) {
    // postArg stays VT_EMPTY and headers stay a null BSTR; the frame is a null BSTR when no frame
    // name is given.
    ByRef urlArg, flagsArg, frameArg, postArg, headersArg;
    V_VT(&urlArg.value) = VT_BSTR;
    V_BSTR(&urlArg.value) = Allocate(url);
    V_VT(&flagsArg.value) = VT_I4;
    V_I4(&flagsArg.value) = 0;
    V_VT(&frameArg.value) = VT_BSTR;
    V_BSTR(&frameArg.value) = frame.empty() ? nullptr : Allocate(frame);
    V_VT(&headersArg.value) = VT_BSTR;
    V_BSTR(&headersArg.value) = nullptr;
    // Cancel points at a plain local rather than a ByRef, so a sink's answer is read straight from
    // cancel; any nonzero value counts as cancelled.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT cancelArg;
    VariantInit(&cancelArg);
    V_VT(&cancelArg) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&cancelArg) = &cancel;
    // In the event's parameter order: pDisp, URL, Flags, TargetFrameName, PostData, Headers,
    // Cancel.
    std::vector<VARIANT> arguments{DispatchArgument(target),
                                   urlArg.Argument(),
                                   flagsArg.Argument(),
                                   frameArg.Argument(),
                                   postArg.Argument(),
                                   headersArg.Argument(),
                                   cancelArg};
    Point().Fire(DISPID_BEFORENAVIGATE2, arguments);
    return cancel != VARIANT_FALSE;
}

namespace {

// The two by-reference arguments that NewWindow2 and NewWindow3 begin with: ppDisp and Cancel.
struct NewWindowArguments {
    // A sink may store an AddRef'd browser object here through ppDisp; the destructor releases it.
    IDispatch* offered = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    NewWindowArguments() = default;
    // Copying is deleted because Leading's VARIANTs point into this object and a copy would
    // release offered twice.
    NewWindowArguments(const NewWindowArguments&) = delete;
    NewWindowArguments& operator=(const NewWindowArguments&) = delete;
    ~NewWindowArguments() {
        if (offered != nullptr) offered->Release();
    }
    std::vector<VARIANT> Leading() {
        VARIANT object, cancelArg;
        VariantInit(&object);
        V_VT(&object) = VT_BYREF | VT_DISPATCH;
        V_DISPATCHREF(&object) = &offered;
        VariantInit(&cancelArg);
        V_VT(&cancelArg) = VT_BYREF | VT_BOOL;
        V_BOOLREF(&cancelArg) = &cancel;
        return {object, cancelArg};
    }
};

}  // namespace

bool WebBrowserObject::FireNewWindow2() {
    NewWindowArguments leading;
    // The vector holds pointers into leading, which stays in scope until cancel has been read.
    std::vector<VARIANT> arguments = leading.Leading();
    Point().Fire(DISPID_NEWWINDOW2, arguments);
    return leading.cancel != VARIANT_FALSE;
}

bool WebBrowserObject::FireNewWindow3(const std::wstring& url, const std::wstring& opener, DWORD flags) {
    NewWindowArguments leading;
    std::vector<VARIANT> arguments = leading.Leading();
    // Appended after ppDisp and Cancel. flagsArg holds a plain integer and needs no clearing; the
    // two BSTRs are cleared once Fire returns.
    VARIANT flagsArg, openerArg, urlArg;
    VariantInit(&flagsArg);
    V_VT(&flagsArg) = VT_I4;
    V_I4(&flagsArg) = static_cast<LONG>(flags);
    VariantInit(&openerArg);
    V_VT(&openerArg) = VT_BSTR;
    V_BSTR(&openerArg) = Allocate(opener);
    VariantInit(&urlArg);
    V_VT(&urlArg) = VT_BSTR;
    V_BSTR(&urlArg) = Allocate(url);
    arguments.push_back(flagsArg);
    arguments.push_back(openerArg);
    arguments.push_back(urlArg);
    Point().Fire(DISPID_NEWWINDOW3, arguments);
    VariantClear(&openerArg);
    VariantClear(&urlArg);
    return leading.cancel != VARIANT_FALSE;
}

void WebBrowserObject::FireNavigateComplete2(IDispatch* target, const std::wstring& url) {
    ByRef urlArg;
    V_VT(&urlArg.value) = VT_BSTR;
    V_BSTR(&urlArg.value) = Allocate(url);
    // target is borrowed; the URL's BSTR is freed by the ByRef destructor after Fire.
    std::vector<VARIANT> arguments{DispatchArgument(target), urlArg.Argument()};
    Point().Fire(DISPID_NAVIGATECOMPLETE2, arguments);
}

void WebBrowserObject::FireDocumentComplete(IDispatch* target, const std::wstring& url) {
    ByRef urlArg;
    V_VT(&urlArg.value) = VT_BSTR;
    V_BSTR(&urlArg.value) = Allocate(url);
    std::vector<VARIANT> arguments{DispatchArgument(target), urlArg.Argument()};
    Point().Fire(DISPID_DOCUMENTCOMPLETE, arguments);
}

void WebBrowserObject::FireTitleChange(const std::wstring& title) {
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = Allocate(title);
    // Passed by value, not by reference, and cleared once Fire has returned.
    std::vector<VARIANT> arguments{text};
    Point().Fire(DISPID_TITLECHANGE, arguments);
    VariantClear(&text);
}

void WebBrowserObject::FireStatusTextChange(const std::wstring& status) {
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = Allocate(status);
    std::vector<VARIANT> arguments{text};
    Point().Fire(DISPID_STATUSTEXTCHANGE, arguments);
    VariantClear(&text);
}

STDMETHODIMP WebBrowserObject::GoBack() {
    // E_FAIL after Detach, like every member below that must reach the port.
    if (port_ == nullptr) return E_FAIL;
    port_->GoBack();
    return S_OK;
}

STDMETHODIMP WebBrowserObject::Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
    if (port_ == nullptr) return E_FAIL;
    // A null BSTR is rejected; an empty one is passed on to the port.
    if (url == nullptr) return E_INVALIDARG;
    port_->StartNavigation(url);
    return S_OK;
}

// Only the address and navOpenInNewWindow are used: the other flags, the target frame, post data and
// headers are ignored.
STDMETHODIMP WebBrowserObject::Navigate2(VARIANT* url, VARIANT* flags, VARIANT*, VARIANT*, VARIANT*) {
    if (port_ == nullptr) return E_FAIL;
    const std::wstring text = UrlText(url);
    // Without flags, or when they do not convert to an integer or lack the navOpenInNewWindow bit,
    // this is an ordinary navigation. A VT_I4 result needs no clearing.
    if (text.empty()) return E_INVALIDARG;
    VARIANT number;
    VariantInit(&number);
    if (flags != nullptr && SUCCEEDED(VariantChangeType(&number, flags, 0, VT_I4)) &&
        (V_I4(&number) & navOpenInNewWindow) != 0) {
        port_->StartNewWindow(text);
    } else {
        port_->StartNavigation(text);
    }
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_Application(IDispatch** application) {
    if (application == nullptr) return E_POINTER;
    // The application is this object's own IDispatch; get_Parent answers the same.
    return QueryInterface(IID_IDispatch, reinterpret_cast<void**>(application));
}

STDMETHODIMP WebBrowserObject::get_Parent(IDispatch** parent) {
    return get_Application(parent);
}

STDMETHODIMP WebBrowserObject::get_Container(IDispatch** container) {
    if (container == nullptr) return E_POINTER;
    *container = nullptr;
    // There is no container: success with a null pointer.
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_Document(IDispatch** document) {
    if (document == nullptr) return E_POINTER;
    *document = nullptr;
    if (port_ == nullptr) return E_FAIL;
    ComPtr<IDispatch> current = port_->CurrentDocument();
    *document = current.Detach();
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_TopLevelContainer(VARIANT_BOOL* value) {
    if (value == nullptr) return E_POINTER;
    *value = VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_LocationName(BSTR* name) {
    if (name == nullptr) return E_POINTER;
    *name = Allocate(port_ ? port_->CurrentTitle() : std::wstring());
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_LocationURL(BSTR* url) {
    if (url == nullptr) return E_POINTER;
    *url = Allocate(port_ ? port_->CurrentUrl() : std::wstring());
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_Busy(VARIANT_BOOL* busy) {
    if (busy == nullptr) return E_POINTER;
    *busy = VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP WebBrowserObject::Quit() {
    if (port_ == nullptr) return E_FAIL;
    port_->Quit();
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_Name(BSTR* name) {
    if (name == nullptr) return E_POINTER;
    *name = SysAllocString(L"Microsoft Internet Explorer");
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_HWND(SHANDLE_PTR* window) {
    if (window == nullptr) return E_POINTER;
    *window = port_ ? reinterpret_cast<SHANDLE_PTR>(port_->FrameWindow()) : 0;
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_Visible(VARIANT_BOOL* visible) {
    if (visible == nullptr) return E_POINTER;
    *visible = port_ && IsWindowVisible(port_->FrameWindow()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_StatusText(BSTR* text) {
    if (text == nullptr) return E_POINTER;
    *text = Allocate(port_ ? port_->CurrentStatus() : std::wstring());
    return S_OK;
}

STDMETHODIMP WebBrowserObject::put_StatusText(BSTR text) {
    if (port_ == nullptr) return E_FAIL;
    // A null BSTR is shown as empty text.
    port_->ShowStatus(text ? text : L"");
    return S_OK;
}

STDMETHODIMP WebBrowserObject::get_ReadyState(READYSTATE* state) {
    if (state == nullptr) return E_POINTER;
    *state = READYSTATE_COMPLETE;
    return S_OK;
}

}  // namespace velmora::browser
