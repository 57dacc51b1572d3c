/*
 * Implements the desk band COM object. It answers the browser's band, site, input-object,
 * persistence and control-site interfaces and passes most of them to the Band core in band_. The
 * core calls back through the private BandParts methods to load the BandWindow m_form, attach the
 * browser, track focus and place the window. Keys for the search box come in through
 * TranslateAcceleratorIO, are rewritten as an InputMessage and go through the callback's
 * TranslateAccelerator, which hands them to the toolbar core with a Win32EditField over the edit
 * control. BandParts failures are thrown through FailAutomation.
 */
#include "toolbar/win32/BarObject.h"

#include <new>

#include "shared/AutomationError.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/TypeLibrary.h"
#include "toolbar/win32/ComBrowser.h"
#include "toolbar/win32/FocusTracking.h"
#include "toolbar/win32/MenuMarks.h"
#include "toolbar/win32/ShellTexts.h"
#include "toolbar/win32/ToolbarIcons.h"

namespace velmora::toolbar::shell {

using Microsoft::WRL::ComPtr;

namespace {

// Adapts the search box's edit control to the core's EditField by converting between the control's
// UTF-16 positions and the core's UTF-8 byte offsets; one is made for each key, and it holds
// nothing but the two references.
class Win32EditField final : public EditField {
  public:
    Win32EditField(HWND window, BandWindow& form) : window_(window), form_(form) {}

    // EM_GETSEL reports UTF-16 unit positions. For the text "é1" with the caret at the end, last
    // is 2 and the core receives 3, since the é takes two bytes in UTF-8.
    void GetSelection(int32_t& start, int32_t& end) override {
        DWORD first = 0;
        DWORD last = 0;
        SendMessageW(window_, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
        // The field counts UTF-16 units; the core, bytes of its UTF-8 text.
        const std::wstring text = WideText();
        start = static_cast<int32_t>(win32::Utf8Offset(text, first));
        end = static_cast<int32_t>(win32::Utf8Offset(text, last));
    }
    std::string Text() override { return com::ToUtf8(WideText()); }
    void SetText(const std::string& text) override {
        SendMessageW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(com::ToWide(text).c_str()));
        // Tells the window that the text came from the toolbar, which resets its history selection
        // to -1.
        form_.SearchTextEdited();
    }
    // The conversion runs the other way here, and negative positions from the core are clamped to
    // 0 before they are converted.
    void SetSelection(int32_t start, int32_t end) override {
        const std::string text = Text();
        SendMessageW(window_, EM_SETSEL, win32::Utf16Offset(text, static_cast<size_t>(std::max(start, 0))),
                     win32::Utf16Offset(text, static_cast<size_t>(std::max(end, 0))));
    }
    // Sends the key to whatever window procedure the edit control has installed at this moment, so
    // any procedure subclassing it sees the message as well.
    void CallWindowProcedure(const KeyMessage& message) override {
        auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window_, GWLP_WNDPROC));
        CallWindowProcW(procedure, window_, message.message, message.wParam, message.lParam);
    }

  private:
    std::wstring WideText() const {
        const int length = GetWindowTextLengthW(window_);
        // One extra slot for the terminating null that GetWindowTextW writes. The string is then
        // cut to the count actually copied, so a failed read gives an empty string.
        std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
        const int copied = GetWindowTextW(window_, text.data(), length + 1);
        text.resize(static_cast<size_t>(std::max(copied, 0)));
        return text;
    }

    HWND window_;
    BandWindow& form_;
};

}  // namespace

// The object starts with one reference. QueryInterface adds the caller's and Release drops the
// starting one, so on success the caller holds the only reference, and for an unsupported iid the
// object is deleted here.
HRESULT BarObject::Create(REFIID iid, void** object) {
    auto* bar = new (std::nothrow) BarObject();
    if (bar == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = bar->QueryInterface(iid, object);
    bar->Release();
    return hr;
}

BarObject::BarObject() {
    // Reports to the band core that the window has made its controls. The lambda captures this,
    // and m_form is a member, so the form never outlives the object the lambda points to.
    m_form.SetControlsCreated([this] { band_.ControlsCreated(); });
}

BarObject::~BarObject() {
    // A browser that lets go without closing the band must not leave the search box's subclass pointing
    // at a destroyed object.
    if (m_form.Loaded()) band_.CloseDW();
}

STDMETHODIMP BarObject::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // IUnknown and the whole docking-window chain come from the IDeskBand base, so the object
    // keeps a single identity. IDispatch and the _Bar events interface are answered by the
    // callback interface, whose dispatch methods are implemented below.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow) ||
        IsEqualIID(iid, IID_IDockingWindow) || IsEqualIID(iid, IID_IDeskBand)) {
        *object = static_cast<IDeskBand*>(this);
    } else if (IsEqualIID(iid, IID_IObjectWithSite)) {
        *object = static_cast<IObjectWithSite*>(this);
    } else if (IsEqualIID(iid, IID_IInputObject)) {
        *object = static_cast<IInputObject*>(this);
    } else if (IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistStream)) {
        *object = static_cast<IPersistStream*>(this);
    } else if (IsEqualIID(iid, IID_IOleControlSite)) {
        *object = static_cast<IOleControlSite*>(this);
    } else if (IsEqualIID(iid, IID__IInputObjectCallback) || IsEqualIID(iid, IID_IDispatch) ||
               IsEqualIID(iid, DIID__Bar)) {
        *object = static_cast<_IInputObjectCallback*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) BarObject::AddRef() {
    // The count is atomic, so references taken on other threads are counted too; the new count is
    // returned.
    return ++references_;
}

STDMETHODIMP_(ULONG) BarObject::Release() {
    const ULONG remaining = --references_;
    // The last reference deletes the object, and its destructor closes the band when the window is
    // still loaded.
    if (remaining == 0) delete this;
    return remaining;
}

// IOleWindow, IDockingWindow, IDeskBand

STDMETHODIMP BarObject::GetWindow(HWND* window) {
    // The band core keeps the window as an integer, which is cast back to a handle.
    if (window == nullptr) return E_POINTER;
    *window = reinterpret_cast<HWND>(static_cast<uintptr_t>(band_.GetWindow()));
    return S_OK;
}

STDMETHODIMP BarObject::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

STDMETHODIMP BarObject::ShowDW(BOOL show) {
    band_.ShowDW(show != FALSE);
    return S_OK;
}

STDMETHODIMP BarObject::CloseDW(DWORD) {
    band_.CloseDW();
    return S_OK;
}

STDMETHODIMP BarObject::ResizeBorderDW(LPCRECT, IUnknown*, BOOL) {
    return E_NOTIMPL;
}

STDMETHODIMP BarObject::GetBandInfo(DWORD, DWORD, DESKBANDINFO* info) {
    // A null info is answered with success and no data.
    if (info == nullptr) return S_OK;
    BandInfo values;
    values.mask = info->dwMask;
    // The core sizes the band for the screen's DPI. Each result is then copied back only under its
    // own mask bit.
    values.dpi = ScreenDpi();
    Band::GetBandInfo(&values);
    if (info->dwMask & DBIM_MINSIZE) info->ptMinSize = {values.minSize.x, values.minSize.y};
    if (info->dwMask & DBIM_MAXSIZE) info->ptMaxSize = {values.maxSize.x, values.maxSize.y};
    if (info->dwMask & DBIM_INTEGRAL) info->ptIntegral = {values.integral.x, values.integral.y};
    if (info->dwMask & DBIM_ACTUAL) info->ptActual = {values.actual.x, values.actual.y};
    // The band has no title, so an empty string is written.
    if (info->dwMask & DBIM_TITLE) info->wszTitle[0] = L'\0';
    if (info->dwMask & DBIM_MODEFLAGS) info->dwModeFlags = values.modeFlags;
    return S_OK;
}

// IObjectWithSite

STDMETHODIMP BarObject::SetSite(IUnknown* site) {
    // Every earlier site interface is dropped first, so a null site leaves the band unsited, and
    // any interface a new site lacks stays empty.
    m_site.Reset();
    m_inputSite.Reset();
    siteWindow_.Reset();
    if (site != nullptr) {
        site->QueryInterface(IID_PPV_ARGS(&m_site));
        site->QueryInterface(IID_PPV_ARGS(&m_inputSite));
        site->QueryInterface(IID_PPV_ARGS(&siteWindow_));
    }
    // The core is told only whether a site is present. siteWindow_ is held only for the length of
    // this call, so SiteWindow can answer only from within it and fails with E_NOINTERFACE at any
    // other time.
    band_.SetSite(m_site != nullptr);
    siteWindow_.Reset();
    return S_OK;
}

STDMETHODIMP BarObject::GetSite(REFIID iid, void** site) {
    if (site == nullptr) return E_POINTER;
    *site = nullptr;
    // Returns E_FAIL when unsited, with the out pointer already set to null.
    if (!m_site) return E_FAIL;
    return m_site->QueryInterface(iid, site);
}

// IInputObject

STDMETHODIMP BarObject::UIActivateIO(BOOL, MSG*) {
    // Activation is accepted, and nothing is done here.
    return S_OK;
}

STDMETHODIMP BarObject::HasFocusIO() {
    return band_.HasFocusIO() ? S_OK : S_FALSE;
}

STDMETHODIMP BarObject::TranslateAcceleratorIO(MSG* message) {
    // Only keys meant for the search box's edit field are the band's to take.
    if (message == nullptr || !m_form.Loaded() || message->hwnd == nullptr ||
        message->hwnd != m_form.SearchEdit()) {
        return S_FALSE;
    }
    // Rewrites the Windows message as the type-library InputMessage, so both key paths end in the
    // same TranslateAccelerator below.
    InputMessage input{reinterpret_cast<intptr_t>(message->hwnd),
                       static_cast<LONG>(message->message),
                       static_cast<hyper>(message->wParam),
                       static_cast<hyper>(message->lParam),
                       static_cast<LONG>(message->time),
                       message->pt.x,
                       message->pt.y};
    // 1 means not handled. The callback sets 0 when the core took the key, and that becomes S_OK,
    // which tells the host the key was taken.
    LONG answer = 1;
    TranslateAccelerator(&input, &answer);
    return answer == 0 ? S_OK : S_FALSE;
}

// IPersist, IPersistStream

STDMETHODIMP BarObject::GetClassID(CLSID* clsid) {
    if (clsid == nullptr) return E_POINTER;
    // The class id is looked up from the registered ProgID, so this fails when the ProgID is not
    // registered.
    return CLSIDFromProgID(kBarProgId, clsid);
}

STDMETHODIMP BarObject::IsDirty() {
    return E_NOTIMPL;
}
// Nothing is persisted: loading and saving succeed without touching the stream.
STDMETHODIMP BarObject::Load(IStream*) {
    return S_OK;
}
STDMETHODIMP BarObject::Save(IStream*, BOOL) {
    return S_OK;
}
STDMETHODIMP BarObject::GetSizeMax(ULARGE_INTEGER*) {
    return E_NOTIMPL;
}

// IOleControlSite: nothing to do

STDMETHODIMP BarObject::OnControlInfoChanged() {
    return S_OK;
}
STDMETHODIMP BarObject::LockInPlaceActive(BOOL) {
    return S_OK;
}
STDMETHODIMP BarObject::GetExtendedControl(IDispatch** control) {
    if (control != nullptr) *control = nullptr;
    return S_OK;
}
STDMETHODIMP BarObject::TransformCoords(POINTL*, POINTF*, DWORD) {
    return S_OK;
}
STDMETHODIMP BarObject::TranslateAccelerator(MSG*, DWORD) {
    return S_OK;
}
STDMETHODIMP BarObject::OnFocus(BOOL) {
    return S_OK;
}
STDMETHODIMP BarObject::ShowPropertyFrame() {
    return S_OK;
}

// IDispatch

ITypeInfo* BarObject::CallbackTypeInfo() {
    if (!typeInfo_) {
        HMODULE module = nullptr;
        // Finds the module that contains this code without taking a reference on it, so the type
        // library is read from the band's own file.
        GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&BarObject::Create), &module);
        auto library = com::LoadModuleTypeLibrary(module);
        // The result is cached. While typeInfo_ stays empty, each call tries the load again.
        typeInfo_ = com::TypeInfoOf(library.Get(), IID__IInputObjectCallback);
    }
    return typeInfo_.Get();
}

STDMETHODIMP BarObject::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = CallbackTypeInfo() != nullptr ? 1 : 0;
    return S_OK;
}

STDMETHODIMP BarObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    // Only one type info exists, at index 0.
    if (index != 0) return DISP_E_BADINDEX;
    ITypeInfo* typeInfo = CallbackTypeInfo();
    if (typeInfo == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    // The caller gets its own reference, and the cache keeps another.
    typeInfo->AddRef();
    *info = typeInfo;
    return S_OK;
}

STDMETHODIMP BarObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    ITypeInfo* typeInfo = CallbackTypeInfo();
    if (typeInfo == nullptr) return E_UNEXPECTED;
    return DispGetIDsOfNames(typeInfo, names, count, ids);
}

STDMETHODIMP BarObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excepInfo, UINT* argError) {
    ITypeInfo* typeInfo = CallbackTypeInfo();
    if (typeInfo == nullptr) return E_UNEXPECTED;
    // DispInvoke calls through the callback's vtable, so late-bound callers reach the same
    // HasFocus, OnFocus and TranslateAccelerator methods as early-bound ones.
    return DispInvoke(static_cast<_IInputObjectCallback*>(this), typeInfo, id, flags, params, result,
                      excepInfo, argError);
}

// _IInputObjectCallback

STDMETHODIMP BarObject::ButtonClicked(LONG) {
    // Button clicks are accepted and ignored.
    return S_OK;
}

STDMETHODIMP BarObject::HasFocus(VARIANT_BOOL* result) {
    if (result == nullptr) return E_POINTER;
    *result = band_.CallbackHasFocus() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP BarObject::OnFocus(VARIANT_BOOL Focused) {
    band_.OnFocus(Focused != VARIANT_FALSE);
    return S_OK;
}

STDMETHODIMP BarObject::TranslateAccelerator(InputMessage* Msg, LONG* result) {
    if (result == nullptr) return E_POINTER;
    *result = 1;
    // Without a loaded core, the key stays unhandled with a result of 1.
    Toolbar* core = m_form.Core();
    if (Msg == nullptr || core == nullptr) return S_OK;
    auto window = reinterpret_cast<HWND>(static_cast<intptr_t>(Msg->hwnd));
    // The handle arrives as an integer; one that is no longer a window is left alone.
    if (!IsWindow(window)) return S_OK;
    Win32EditField field(window, m_form);
    KeyMessage message{static_cast<uint32_t>(Msg->message), static_cast<uintptr_t>(Msg->wParam),
                       static_cast<intptr_t>(Msg->lParam)};
    // Keep this band alive through whatever the key sets off (a search navigates the browser).
    ComPtr<IUnknown> keepAlive(static_cast<IDeskBand*>(this));
    *result = core->TranslateKey(message, field);
    return S_OK;
}

// BandParts

void BarObject::LoadWindow() {
    // A failed load is thrown as an AutomationError carrying E_FAIL.
    if (!m_form.Load()) FailAutomation(E_FAIL);
}

void BarObject::UnloadWindow() {
    m_form.Unload();
}

void BarObject::AttachBrowserFromSite() {
    Toolbar* core = m_form.Core();
    // Needs the loaded core and a site that is a service provider. The browser is reached as
    // IWebBrowserApp through SID_SWebBrowserApp and then as IWebBrowser2. Each failure throws its
    // HRESULT, or E_NOINTERFACE when the service succeeds but returns no object.
    if (core == nullptr) FailAutomation(E_UNEXPECTED);
    ComPtr<IServiceProvider> services;
    if (!m_site || FAILED(m_site.As(&services))) FailAutomation(E_NOINTERFACE);
    ComPtr<IWebBrowserApp> app;
    HRESULT hr = services->QueryService(SID_SWebBrowserApp, IID_IWebBrowserApp,
                                        reinterpret_cast<void**>(app.GetAddressOf()));
    if (FAILED(hr) || !app) FailAutomation(FAILED(hr) ? hr : E_NOINTERFACE);
    ComPtr<IWebBrowser2> browser;
    hr = app.As(&browser);
    if (FAILED(hr)) FailAutomation(hr);
    BrowserEvents events;
    // The handlers call the core through a raw pointer. keepAlive holds this band for the length
    // of each event, so the band cannot be released while one runs.
    events.beforeNavigate2 = [core](const std::string& url, bool topLevel) {
        core->BeforeNavigate2(url, topLevel);
    };
    events.documentComplete = [core] { core->DocumentComplete(); };
    events.newWindow3 = [core](const std::string& url, int32_t flags, bool& cancel) {
        core->NewWindow3(url, flags, cancel);
    };
    events.keepAlive = static_cast<IDeskBand*>(this);
    // The core owns the ComBrowser. DetachBrowser passes null, which destroys it and with it the
    // sink's connection.
    core->SetInternetExplorer(std::make_unique<ComBrowser>(std::move(browser), std::move(events)));
}

void BarObject::DetachBrowser() {
    if (Toolbar* core = m_form.Core()) core->SetInternetExplorer(nullptr);
}

void BarObject::TrackFocus() {
    // The handle is kept so that UntrackFocus undoes the same window the focus tracking was set
    // on.
    m_searchBoxWindow = m_form.SearchBox();
    if (m_searchBoxWindow == nullptr) FailAutomation(E_UNEXPECTED);
    shell::TrackFocus(m_searchBoxWindow, static_cast<_IInputObjectCallback*>(this));
}

void BarObject::UntrackFocus() {
    shell::UntrackFocus(m_searchBoxWindow);
    m_searchBoxWindow = nullptr;
}

void BarObject::InstallMenuMarks() {
    // The toolbar handle is kept for the same reason, so RemoveMenuMarks acts on the window that
    // was marked.
    markedToolbar_ = m_form.ToolbarControl();
    if (markedToolbar_ == nullptr) FailAutomation(E_UNEXPECTED);
    shell::InstallMenuMarks(markedToolbar_);
}

void BarObject::RemoveMenuMarks() {
    shell::RemoveMenuMarks(markedToolbar_);
    markedToolbar_ = nullptr;
}

uint64_t BarObject::SiteWindow() {
    // Answers only during SetSite, the one time siteWindow_ is held.
    if (!siteWindow_) FailAutomation(E_NOINTERFACE);
    HWND parent = nullptr;
    const HRESULT hr = siteWindow_->GetWindow(&parent);
    if (FAILED(hr)) FailAutomation(hr);
    return reinterpret_cast<uintptr_t>(parent);
}

uint64_t BarObject::AdoptWindow(uint64_t parent) {
    HWND band = m_form.Handle();
    if (band == nullptr) FailAutomation(E_UNEXPECTED);
    // A child cannot also be a pop-up: that style goes when the child styles come in.
    LONG_PTR style = GetWindowLongPtrW(band, GWL_STYLE);
    style = (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS;
    SetWindowLongPtrW(band, GWL_STYLE, style);
    // Parents the band window to the host's window, and returns the band's handle as an integer.
    SetParent(band, reinterpret_cast<HWND>(static_cast<uintptr_t>(parent)));
    return reinterpret_cast<uintptr_t>(band);
}

void BarObject::ShowWindow(uint64_t window, bool show) {
    ::ShowWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), show ? SW_SHOW : SW_HIDE);
    // Only showing tells the form, which then defers control creation until the browser is idle,
    // or refreshes the engine state when the band is shown again.
    if (show) m_form.Shown();
}

void BarObject::ReportFocus(bool focused) {
    if (!m_inputSite) FailAutomation(E_NOINTERFACE);
    // Tells the input site that this band gained or lost focus; a failure throws its HRESULT.
    const HRESULT hr = m_inputSite->OnFocusChangeIS(static_cast<IDeskBand*>(this), focused ? TRUE : FALSE);
    if (FAILED(hr)) FailAutomation(hr);
}

}  // namespace velmora::toolbar::shell
