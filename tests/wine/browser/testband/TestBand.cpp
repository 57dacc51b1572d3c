/*
 * Implements an Internet Explorer desk band for tests that records each interface call it
 * receives, tagged with its band number, through Record. SetSite drives its life: it keeps the
 * site and its IInputObjectSite, subscribes an EventSink to the browser's DWebBrowserEvents2
 * connection point, and creates a hidden host window holding a subclassed edit field. The edit's
 * focus changes go through EditSubclass to FocusChanged, which tells the input site. Browser
 * events reach OnEvent, which logs them and cancels new windows when the URL asks for it. CloseDW
 * or SetSite(NULL) unadvises the sink and detaches it first, so events can no longer reach a band
 * being torn down.
 */
#include "TestBand.h"

#include <commctrl.h>
#include <exdisp.h>
#include <exdispid.h>
#include <shlguid.h>

#include <atomic>

#include "shared/win32/com/Ownership.h"

namespace velmora::testband {

namespace {

// Pre-incremented in the constructor, so the first band is number 1 and each later band gets the
// next number; these numbers prefix every log line.
std::atomic<int> g_bandNumbers{0};
constexpr wchar_t kWindowClass[] = L"VelmoraTestBandWindow";
// Together with EditSubclass, identifies the subclass so CloseDW can remove exactly the one
// SetSite installed.
constexpr UINT_PTR kSubclassId = 1;

// Formats as "0x" plus uppercase hex, for example VK_BACK (8) gives "0x8"; 16 characters hold
// "0x", eight digits and the NUL.
std::wstring Hex(unsigned long value) {
    wchar_t text[16];
    wsprintfW(text, L"0x%lX", value);
    return text;
}

// Converts any VARIANT to text through VariantChangeType; a failed conversion or a null BSTR gives
// an empty string, and the temporary is always cleared.
std::wstring TextOf(const VARIANT& argument) {
    VARIANT text;
    VariantInit(&text);
    std::wstring result;
    if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&argument), 0, VT_BSTR)) && V_BSTR(&text)) {
        result = V_BSTR(&text);
    }
    VariantClear(&text);
    return result;
}

// The value behind a by-reference VARIANT argument.
const VARIANT& Deref(const VARIANT& argument) {
    return V_VT(&argument) == (VT_BYREF | VT_VARIANT) ? *V_VARIANTREF(&argument) : argument;
}

// Minimal IDispatch handed to the browser's connection point; its only job is forwarding Invoke to
// the band until Detach clears the pointer.
class EventSink final : public IDispatch {
  public:
    explicit EventSink(TestBand* band) : band_(band) {}
    void Detach() { band_ = nullptr; }

    // Answering DIID_DWebBrowserEvents2 lets the connection point accept this object in Advise.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG remaining = InterlockedDecrement(&references_);
        if (remaining == 0) delete this;
        return remaining;
    }
    // No type information is offered, so callers can reach the sink only through Invoke with a
    // DISPID.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Returns S_OK for every DISPID, including those OnEvent ignores; after Detach the event is
    // dropped.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        if (band_ != nullptr && params != nullptr) band_->OnEvent(id, *params);
        return S_OK;
    }

  private:
    // Starts at one: the creating reference, which the band's sink_ holds.
    LONG references_ = 1;
    TestBand* band_;
};

// data is the band pointer given to SetWindowSubclass; every message still goes on to the edit's
// own procedure.
LRESULT CALLBACK EditSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data) {
    auto* band = reinterpret_cast<TestBand*>(data);
    if (message == WM_SETFOCUS) band->FocusChanged(true);
    if (message == WM_KILLFOCUS) band->FocusChanged(false);
    return DefSubclassProc(window, message, wParam, lParam);
}

// The host window uses DefWindowProcW, so it only parents and paints behind the edit field.
void RegisterWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when it exists
}

}  // namespace

// g_objects counts live bands for DllCanUnloadNow and TestBandObjects; the creating thread id goes
// into the log.
TestBand::TestBand() : number_(++g_bandNumbers) {
    InterlockedIncrement(&g_objects);
    Record(number_, L"Created(thread " + std::to_wstring(GetCurrentThreadId()) + L")");
}

TestBand::~TestBand() {
    Record(number_, L"Destroyed");
    InterlockedDecrement(&g_objects);
}

// IDeskBand derives from IDockingWindow and IOleWindow, so all four of those IIDs share the
// IDeskBand pointer, which also serves as the object's IUnknown identity.
STDMETHODIMP TestBand::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    IUnknown* found = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow) ||
        IsEqualIID(iid, IID_IDockingWindow) || IsEqualIID(iid, IID_IDeskBand)) {
        found = static_cast<IDeskBand*>(this);
    } else if (IsEqualIID(iid, IID_IObjectWithSite)) {
        found = static_cast<IObjectWithSite*>(this);
    } else if (IsEqualIID(iid, IID_IInputObject)) {
        found = static_cast<IInputObject*>(this);
    }
    *object = found;
    if (found == nullptr) return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) TestBand::AddRef() {
    return InterlockedIncrement(&references_);
}

STDMETHODIMP_(ULONG) TestBand::Release() {
    const LONG remaining = InterlockedDecrement(&references_);
    if (remaining == 0) delete this;
    return remaining;
}

// Gives null until SetSite has created the host window, and again after CloseDW.
STDMETHODIMP TestBand::GetWindow(HWND* window) {
    if (window == nullptr) return E_POINTER;
    *window = window_;
    return S_OK;
}

STDMETHODIMP TestBand::ShowDW(BOOL show) {
    Record(number_, show ? L"ShowDW(TRUE)" : L"ShowDW(FALSE)");
    if (window_) ShowWindow(window_, show ? SW_SHOW : SW_HIDE);
    return S_OK;
}

// The subclass is removed before the windows are destroyed, so a WM_KILLFOCUS sent while the
// focused edit dies no longer reaches FocusChanged; the edit is a child of window_ and is
// destroyed with it.
STDMETHODIMP TestBand::CloseDW(DWORD) {
    Record(number_, L"CloseDW");
    Disconnect();
    if (edit_) RemoveWindowSubclass(edit_, EditSubclass, kSubclassId);
    if (window_) DestroyWindow(window_);
    window_ = edit_ = nullptr;
    return S_OK;
}

// A null info is accepted with S_OK. Only the fields whose DBIM flag is set are written: at least
// 10x24, no maximum (-1), step 1 and an empty title.
STDMETHODIMP TestBand::GetBandInfo(DWORD, DWORD, DESKBANDINFO* info) {
    Record(number_, L"GetBandInfo");
    if (info == nullptr) return S_OK;
    if (info->dwMask & DBIM_MINSIZE) info->ptMinSize = {10, 24};
    if (info->dwMask & DBIM_MAXSIZE) info->ptMaxSize = {-1, -1};
    if (info->dwMask & DBIM_INTEGRAL) info->ptIntegral = {1, 1};
    if (info->dwMask & DBIM_ACTUAL) info->ptActual = {0, 0};
    if (info->dwMask & DBIM_TITLE) info->wszTitle[0] = L'\0';
    if (info->dwMask & DBIM_MODEFLAGS) info->dwModeFlags = DBIMF_NORMAL;
    return S_OK;
}

// A NULL site disconnects events before dropping the site pointers, because Connect found the
// connection point through the site.
STDMETHODIMP TestBand::SetSite(IUnknown* site) {
    Record(number_, site ? L"SetSite(site)" : L"SetSite(NULL)");
    if (site == nullptr) {
        Disconnect();
        inputSite_.Reset();
        site_.Reset();
        return S_OK;
    }
    site_ = site;
    // The result is not checked; without IInputObjectSite, FocusChanged simply skips the
    // notification.
    site->QueryInterface(IID_PPV_ARGS(&inputSite_));
    Connect();
    Microsoft::WRL::ComPtr<IOleWindow> siteWindow;
    HWND parent = nullptr;
    if (SUCCEEDED(site->QueryInterface(IID_PPV_ARGS(&siteWindow)))) siteWindow->GetWindow(&parent);
    // The windows are created only once, as children of the site's window; the host has no
    // WS_VISIBLE, so it stays hidden until ShowDW(TRUE).
    if (parent != nullptr && window_ == nullptr) {
        RegisterWindowClass();
        window_ = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 300, 24, parent,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 4, 1,
                                200, 22, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (edit_) SetWindowSubclass(edit_, EditSubclass, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    }
    return S_OK;
}

STDMETHODIMP TestBand::GetSite(REFIID iid, void** site) {
    if (site == nullptr) return E_POINTER;
    *site = nullptr;
    // Without a site this gives E_FAIL with *site left null.
    return site_ ? site_->QueryInterface(iid, site) : E_FAIL;
}

STDMETHODIMP TestBand::UIActivateIO(BOOL activate, MSG*) {
    Record(number_, activate ? L"UIActivateIO(TRUE)" : L"UIActivateIO(FALSE)");
    // Focusing the edit sends WM_SETFOCUS through EditSubclass, so FocusChanged(true) then informs
    // the site.
    if (activate && edit_) SetFocus(edit_);
    return S_OK;
}

// Backspace is the band's own: it deletes the last character of the edit field. Every other key is left
// to the browser, which dispatches it to the focused window as usual.
STDMETHODIMP TestBand::TranslateAcceleratorIO(MSG* message) {
    if (message == nullptr) return S_FALSE;
    const wchar_t* kind = message->message == WM_KEYDOWN ? L"KeyDown"
                          : message->message == WM_KEYUP ? L"KeyUp"
                          : message->message == WM_CHAR  ? L"Char"
                                                         : L"Message";
    Record(number_, std::wstring(kind) + L"(" + Hex(static_cast<unsigned long>(message->wParam)) + L")");
    // S_OK tells the browser the key was handled; for example "abc" becomes "ab", and an empty
    // field stays empty.
    if (message->message == WM_KEYDOWN && message->wParam == VK_BACK && edit_) {
        wchar_t text[256] = L"";
        const int length = GetWindowTextW(edit_, text, 256);
        if (length > 0) text[length - 1] = L'\0';
        SetWindowTextW(edit_, text);
        return S_OK;
    }
    return S_FALSE;
}

void TestBand::FocusChanged(bool focused) {
    hasFocus_ = focused;
    Record(number_, focused ? L"Focus(TRUE)" : L"Focus(FALSE)");
    // The IDeskBand cast supplies the same IUnknown identity that QueryInterface hands out.
    if (inputSite_) inputSite_->OnFocusChangeIS(static_cast<IDeskBand*>(this), focused ? TRUE : FALSE);
}

// Each step runs only if the one before succeeded: site to service provider, the browser through
// SID_SWebBrowserApp, its connection point container, and then the DWebBrowserEvents2 point.
void TestBand::Connect() {
    Microsoft::WRL::ComPtr<IServiceProvider> services;
    Microsoft::WRL::ComPtr<IWebBrowser2> browser;
    Microsoft::WRL::ComPtr<IConnectionPointContainer> container;
    if (FAILED(site_.As(&services)) ||
        FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2,
                                      reinterpret_cast<void**>(browser.GetAddressOf()))) ||
        FAILED(browser.As(&container)) ||
        FAILED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_))) {
        Record(number_, L"Browser(none)");
        return;
    }
    sink_ = com::TakeOwnership<IDispatch>(new EventSink(this));
    // On failure point_ is reset, so Disconnect treats the band as never connected.
    if (FAILED(point_->Advise(sink_.Get(), &cookie_))) {
        Record(number_, L"Browser(advise failed)");
        point_.Reset();
        return;
    }
    Record(number_, L"Browser(connected)");
}

void TestBand::Disconnect() {
    // point_ is set only after a successful Advise, so it marks an active connection and makes
    // repeat calls harmless.
    if (!point_) return;
    point_->Unadvise(cookie_);
    // The connection point or the browser may still hold the sink; detaching it makes any later
    // Invoke a no-op instead of a call into this band.
    static_cast<EventSink*>(sink_.Get())->Detach();
    sink_.Reset();
    point_.Reset();
    Record(number_, L"Browser(disconnected)");
}

void TestBand::OnEvent(DISPID id, const DISPPARAMS& params) {
    // The arguments come in reverse order.
    if (id == DISPID_BEFORENAVIGATE2 && params.cArgs == 7) {
        // Reversed order: rgvarg[6] is pDisp, [5] URL, [4] Flags, [3] TargetFrameName, [2]
        // PostData, [1] Headers, [0] Cancel. A mismatch is logged as "bad layout", not rejected.
        const bool layout = V_VT(&params.rgvarg[0]) == (VT_BYREF | VT_BOOL) &&
                            V_VT(&params.rgvarg[5]) == (VT_BYREF | VT_VARIANT) &&
                            V_VT(&params.rgvarg[6]) == VT_DISPATCH;
        const std::wstring frame = TextOf(Deref(params.rgvarg[3]));
        // Kept so a following NewWindow2, which carries no URL, can decide from the page that
        // asked.
        lastNavigation_ = TextOf(Deref(params.rgvarg[5]));
        Record(number_, L"BeforeNavigate2(" + lastNavigation_ + (frame.empty() ? L"" : L", " + frame) +
                            (layout ? L")" : L", bad layout)"));
    } else if (id == DISPID_NEWWINDOW2 && params.cArgs == 2) {
        // Arguments: Cancel, ppDisp. Cancelled while the page that asks carries "newwindow2=cancel".
        const bool layout = V_VT(&params.rgvarg[0]) == (VT_BYREF | VT_BOOL) &&
                            V_VT(&params.rgvarg[1]) == (VT_BYREF | VT_DISPATCH) &&
                            *V_DISPATCHREF(&params.rgvarg[1]) == nullptr;
        const bool cancel = lastNavigation_.find(L"newwindow2=cancel") != std::wstring::npos;
        // Cancel is written only when the layout check passed, so the by-reference pointer is
        // known to be a VARIANT_BOOL.
        if (layout && cancel) *V_BOOLREF(&params.rgvarg[0]) = VARIANT_TRUE;
        Record(number_,
               std::wstring(L"NewWindow2") + (cancel ? L"(cancel)" : L"") + (layout ? L"" : L"(bad layout)"));
    } else if (id == DISPID_NEWWINDOW3 && params.cArgs == 5) {
        // Arguments: bstrUrl, bstrUrlContext, dwFlags, Cancel, ppDisp. A URL with "cancel=1" is cancelled.
        const bool layout = V_VT(&params.rgvarg[0]) == VT_BSTR && V_VT(&params.rgvarg[1]) == VT_BSTR &&
                            V_VT(&params.rgvarg[2]) == VT_I4 &&
                            V_VT(&params.rgvarg[3]) == (VT_BYREF | VT_BOOL) &&
                            V_VT(&params.rgvarg[4]) == (VT_BYREF | VT_DISPATCH);
        const std::wstring url = TextOf(params.rgvarg[0]);
        if (layout && url.find(L"cancel=1") != std::wstring::npos)
            *V_BOOLREF(&params.rgvarg[3]) = VARIANT_TRUE;
        Record(number_, L"NewWindow3(" + url + L", " + TextOf(params.rgvarg[1]) + L", " +
                            Hex(static_cast<unsigned long>(layout ? V_I4(&params.rgvarg[2]) : 0)) +
                            (layout ? L")" : L", bad layout)"));
    } else if (id == DISPID_DOCUMENTCOMPLETE && params.cArgs == 2) {
        // rgvarg[0] is the URL, usually by reference, and rgvarg[1] is pDisp.
        const std::wstring url = TextOf(Deref(params.rgvarg[0]));
        Record(number_, L"DocumentComplete(" + url + L")");
        // Lets pending messages run inside the event, as a toolbar's document scan does.
        if (url.find(L"pump=1") != std::wstring::npos) {
            // Drains the queue every 10 ms for about 200 ms; dispatched messages may re-enter the
            // band or the browser before this event returns.
            const ULONGLONG end = GetTickCount64() + 200;
            MSG message;
            while (GetTickCount64() < end) {
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
                Sleep(10);
            }
            Record(number_, L"Pumped");
        }
    }
}

}  // namespace velmora::testband
