/*
 * Connects the toolbar core to a browser object through COM. ComBrowser wraps IWebBrowser2 for
 * status text, navigation and the current document. It also connects a BrowserEventSink to
 * DWebBrowserEvents2, which turns BeforeNavigate2, DocumentComplete and NewWindow3 into calls on
 * the BrowserEvents handlers. The document is reached through late-bound IDispatch calls, wrapped
 * as the core's Document, ElementCollection and DocumentElement, each holding the object it reads
 * from. COM failures become AutomationError through FailAutomation and Check, and missing objects
 * throw MissingObjectError.
 */
#include "toolbar/win32/ComBrowser.h"

#include <exdispid.h>

#include "shared/AutomationError.h"
#include "shared/win32/com/AutomationFault.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/EventSink.h"
#include "shared/win32/com/LateBound.h"
#include "shared/win32/com/Ownership.h"
#include "toolbar/win32/ShellTexts.h"

namespace velmora::toolbar::shell {

using Microsoft::WRL::ComPtr;

// The DWebBrowserEvents2 sink. It forwards while attached; the browser may keep it after the
// disconnection, so it stays a valid object that does nothing.
class BrowserEventSink final : public com::EventSink {
  public:
    // browser: the identity (IUnknown) of the window's own browser object, only compared, never called.
    BrowserEventSink(BrowserEvents events, IUnknown* browser)
        : com::EventSink(DIID_DWebBrowserEvents2), events_(std::move(events)), browser_(browser) {}

    // Emptying the handlers, keepAlive included, turns every later event into a no-op.
    void Detach() { events_ = BrowserEvents{}; }

  protected:
    // Only NewWindow3 may cancel, and only by the receiver's answer: whatever else happens here never
    // cancels or holds up the browser.
    void OnEvent(DISPID id, DISPPARAMS* params) override {
        // Holds the band for the length of the event; the pointer is empty once the sink is
        // detached.
        ComPtr<IUnknown> keepAlive(events_.keepAlive);
        // Copies: the events may end this connection, and with it events_, while they run.
        const BrowserEvents events = events_;
        // BeforeNavigate2's seven arguments arrive in reverse order: rgvarg[6] is the navigating
        // object and rgvarg[5] is the URL.
        if (id == DISPID_BEFORENAVIGATE2 && events.beforeNavigate2 && params != nullptr &&
            params->cArgs == 7) {
            events.beforeNavigate2(UrlArgument(params->rgvarg[5]), IsWindowItself(params->rgvarg[6]));
        } else if (id == DISPID_DOCUMENTCOMPLETE && events.documentComplete) {
            events.documentComplete();
        } else if (id == DISPID_NEWWINDOW3 && events.newWindow3 && params != nullptr && params->cArgs == 5) {
            NewWindow3(events, params->rgvarg);
        }
    }

  private:
    ~BrowserEventSink() override = default;

    // Arguments in reverse order: bstrUrl, bstrUrlContext, dwFlags, Cancel, ppDisp.
    static void NewWindow3(const BrowserEvents& events, VARIANT* arguments) {
        // Cancel must be a non-null VARIANT_BOOL by reference and the URL must be a BSTR;
        // otherwise the event is passed over without calling the handler.
        VARIANT& cancelArgument = arguments[3];
        if (V_VT(&cancelArgument) != (VT_BYREF | VT_BOOL) || V_BOOLREF(&cancelArgument) == nullptr) return;
        if (V_VT(&arguments[0]) != VT_BSTR) return;
        bool cancel = *V_BOOLREF(&cancelArgument) != VARIANT_FALSE;
        events.newWindow3(com::ToUtf8(V_BSTR(&arguments[0])), FlagsArgument(arguments[2]), cancel);
        // The answer can only set Cancel: a false answer leaves whatever value the browser passed
        // in.
        if (cancel) *V_BOOLREF(&cancelArgument) = VARIANT_TRUE;
    }

    // Whether the navigating object is the window's own browser rather than one of its frames; a missing
    // object counts as the window.
    bool IsWindowItself(const VARIANT& argument) const {
        const VARIANT* value = &argument;
        // The argument may arrive wrapped in a VARIANT by reference, and one level of wrapping is
        // removed.
        if (V_VT(value) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(value) != nullptr)
            value = V_VARIANTREF(value);
        IDispatch* object = nullptr;
        if (V_VT(value) == VT_DISPATCH) object = V_DISPATCH(value);
        if (V_VT(value) == (VT_BYREF | VT_DISPATCH) && V_DISPATCHREF(value) != nullptr)
            object = *V_DISPATCHREF(value);
        if (object == nullptr) return true;
        ComPtr<IUnknown> identity;
        // The objects are compared as IUnknown, the COM identity, because two interface pointers
        // to the same object can differ.
        if (FAILED(object->QueryInterface(IID_PPV_ARGS(&identity)))) return true;
        return identity.Get() == browser_;
    }

    // dwFlags as a number, whatever integer type the browser passed it as; 0 when it is none.
    static int32_t FlagsArgument(const VARIANT& argument) {
        com::Variant number;
        // Any integer type converts to VT_I4; a value that cannot be converted gives 0.
        if (FAILED(VariantChangeType(number.Get(), const_cast<VARIANT*>(&argument), 0, VT_I4))) return 0;
        return V_I4(number.Get());
    }

    static std::string UrlArgument(const VARIANT& argument) {
        const VARIANT* value = &argument;
        if (V_VT(value) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(value) != nullptr)
            value = V_VARIANTREF(value);
        com::Variant text;
        // The URL is converted to text; a value that cannot be converted gives an empty string.
        if (FAILED(VariantChangeType(text.Get(), const_cast<VARIANT*>(value), 0, VT_BSTR))) return {};
        return com::ToUtf8(V_BSTR(text.Get()));
    }

    BrowserEvents events_;
    IUnknown* browser_;
};

void FailAutomation(HRESULT hr) {
    // Every COM failure is raised with the engine source and the same generic message, so only the
    // HRESULT tells them apart.
    throw AutomationError(static_cast<int32_t>(hr), kSourceEngine, "Automation error");
}

namespace {

void Check(HRESULT hr) {
    if (FAILED(hr)) FailAutomation(hr);
}

// Reads a property by name; errors become AutomationError.
void Get(IDispatch* object, const wchar_t* name, com::Variant& result) {
    com::InvokeOrThrow(object, name, DISPATCH_PROPERTYGET, {}, result.Get(), kSourceEngine);
}

ComPtr<IDispatch> ObjectOf(const com::Variant& value) {
    ComPtr<IDispatch> object;
    // Anything other than a non-null dispatch object, VT_EMPTY included, throws
    // MissingObjectError.
    if (V_VT(&*value) == VT_DISPATCH && V_DISPATCH(&*value) != nullptr) object = V_DISPATCH(&*value);
    if (!object) throw MissingObjectError();
    return object;
}

DomValue ToDomValue(const VARIANT& value) {
    switch (V_VT(&value)) {
        // Empty and null give an empty DomValue, and text stays text. Any other type is converted
        // to a double: a VT_I4 of 300 becomes 300.0, while a value that cannot be converted gives
        // an empty DomValue.
        case VT_EMPTY:
        case VT_NULL:
            return DomValue{};
        case VT_BSTR:
            return com::ToUtf8(V_BSTR(&value));
        default: {
            com::Variant number;
            if (FAILED(VariantChangeType(number.Get(), const_cast<VARIANT*>(&value), 0, VT_R8)))
                return DomValue{};
            return V_R8(number.Get());
        }
    }
}

class AutomationElement final : public DocumentElement {
  public:
    explicit AutomationElement(ComPtr<IDispatch> element) : element_(std::move(element)) {}

    std::string TagName() override {
        com::Variant tag;
        Get(element_.Get(), L"tagName", tag);
        // A tag name that is not text reads as empty.
        if (V_VT(tag.Get()) != VT_BSTR) return {};
        return com::ToUtf8(V_BSTR(tag.Get()));
    }
    DomValue Height() override { return Read(L"height"); }
    DomValue Width() override { return Read(L"width"); }
    void SetStyleVisibility(const std::string& text) override {
        com::Variant style;
        // The visibility is set on the element's style object, and ObjectOf throws when there is
        // none.
        Get(element_.Get(), L"style", style);
        com::Bstr value(text);
        com::InvokeOrThrow(ObjectOf(style).Get(), L"visibility", DISPATCH_PROPERTYPUT,
                           {com::TextValue(value.Get())}, nullptr, kSourceEngine);
    }
    void SetWidth(int32_t width) override {
        com::InvokeOrThrow(element_.Get(), L"width", DISPATCH_PROPERTYPUT, {com::LongValue(width)}, nullptr,
                           kSourceEngine);
    }

  private:
    DomValue Read(const wchar_t* name) {
        com::Variant value;
        Get(element_.Get(), name, value);
        return ToDomValue(*value);
    }
    ComPtr<IDispatch> element_;
};

class AutomationCollection final : public ElementCollection {
  public:
    explicit AutomationCollection(ComPtr<IDispatch> all) : all_(std::move(all)) {}

    int32_t Length() override {
        com::Variant length;
        Get(all_.Get(), L"length", length);
        com::Variant number;
        // length is converted to a 32-bit integer, and a failed conversion throws.
        Check(VariantChangeType(number.Get(), length.Get(), 0, VT_I4));
        return V_I4(number.Get());
    }
    std::unique_ptr<DocumentElement> Item(int32_t index) override {
        com::Variant element;
        // Called with both the method and property-get flags, so item answers whichever form the
        // collection provides.
        com::InvokeOrThrow(all_.Get(), L"item", DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                           {com::LongValue(index)}, element.Get(), kSourceEngine);
        return std::make_unique<AutomationElement>(ObjectOf(element));
    }

  private:
    ComPtr<IDispatch> all_;
};

class AutomationDocument final : public Document {
  public:
    explicit AutomationDocument(ComPtr<IDispatch> document) : document_(std::move(document)) {}
    std::unique_ptr<ElementCollection> All() override {
        com::Variant all;
        Get(document_.Get(), L"all", all);
        return std::make_unique<AutomationCollection>(ObjectOf(all));
    }

  private:
    ComPtr<IDispatch> document_;
};

}  // namespace

ComBrowser::ComBrowser(ComPtr<IWebBrowser2> browser, BrowserEvents events) : browser_(std::move(browser)) {
    // The browser's IUnknown identity is given to the sink for its frame test; a null browser
    // leaves it null.
    ComPtr<IUnknown> identity;
    if (browser_) browser_.As(&identity);
    // The sink is made even when connecting fails, so the destructor can always detach and release
    // it.
    sink_ = new BrowserEventSink(std::move(events), identity.Get());
    ComPtr<IConnectionPointContainer> container;
    if (SUCCEEDED(browser_.As(&container)) &&
        SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_)) &&
        FAILED(point_->Advise(static_cast<IDispatch*>(sink_), &cookie_))) {
        cookie_ = 0;
    }
}

ComBrowser::~ComBrowser() {
    if (point_ && cookie_ != 0) point_->Unadvise(cookie_);
    // Unadvise comes first, then Detach, then this object drops its reference; the sink lives on
    // as long as the browser holds it.
    sink_->Detach();
    sink_->Release();
}

void ComBrowser::SetStatusText(const std::string& text) {
    com::Bstr value(text);
    // A failing put throws through Check.
    Check(browser_->put_StatusText(value.Get()));
}

void ComBrowser::Navigate2(const std::string& url) {
    com::Bstr text(url);
    VARIANT address = com::TextValue(text.Get());
    VARIANT absent;
    VariantInit(&absent);
    // The optional arguments are passed as VT_EMPTY.
    VARIANT flags = absent, frame = absent, postData = absent, headers = absent;
    Check(browser_->Navigate2(&address, &flags, &frame, &postData, &headers));
}

void ComBrowser::OpenInNewWindow(const std::string& url) {
    com::Bstr text(url);
    VARIANT address = com::TextValue(text.Get());
    VARIANT flags;
    VariantInit(&flags);
    V_VT(&flags) = VT_I4;
    // The same navigation as Navigate2, with navOpenInNewWindow as the only flag.
    V_I4(&flags) = navOpenInNewWindow;
    VARIANT absent;
    VariantInit(&absent);
    VARIANT frame = absent, postData = absent, headers = absent;
    Check(browser_->Navigate2(&address, &flags, &frame, &postData, &headers));
}

std::unique_ptr<Document> ComBrowser::CurrentDocument() {
    ComPtr<IDispatch> document;
    Check(browser_->get_Document(&document));
    // A browser with no document throws MissingObjectError instead of returning null.
    if (!document) throw MissingObjectError();
    return std::make_unique<AutomationDocument>(std::move(document));
}

}  // namespace velmora::toolbar::shell
