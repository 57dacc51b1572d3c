/*
 * Test helpers that load the test band DLL beside the tests and read its exported log, count and
 * clear functions by name. BandLog turns the log into lines, and CallsOf, BandNumbers and Matching
 * filter them by band or prefix. GetProperty, PutProperty, CallMethod, ObjectProperty and Item
 * drive script objects through IDispatch by member name. BrowserTest brackets each test with COM
 * initialization, a cleared band log and the closing of every browser.
 */
#include "BrowserFixture.h"

#include <commctrl.h>

namespace velmora::browser::test {

namespace {

using LogFunction = int (*)(wchar_t*, int);
using ClearFunction = void (*)();
using ObjectsFunction = long (*)();

HMODULE TestBandModule() {
    // Loaded once on first use and kept for the process; if loading fails, every export lookup
    // gets null.
    static HMODULE module = LoadLibraryW(testband::kDllName);
    return module;
}

template <typename Function>
Function Export(const char* name) {
    // Each lookup goes through GetProcAddress again; the pointer converts through void* to the
    // requested function type.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(TestBandModule(), name)));
}

// Resolves the name to a DISPID first, so a member the object does not know returns the
// GetIDsOfNames failure without invoking anything.
HRESULT Invoke(IDispatch* object, const wchar_t* name, WORD flags, DISPPARAMS& params, VARIANT* result) {
    if (object == nullptr) return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

}  // namespace

// The first call with a null buffer measures the log, and the second copies it into a buffer one
// larger for the NUL. Every entry ends in "\n", so splitting on it yields each entry and no empty
// trailing line.
std::vector<std::wstring> BandLog() {
    auto log = Export<LogFunction>(testband::kLogFunction);
    if (log == nullptr) return {};
    std::wstring text(static_cast<size_t>(log(nullptr, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(log(text.data(), static_cast<int>(text.size()))));
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void ClearBandLog() {
    if (auto clear = Export<ClearFunction>(testband::kClearFunction)) clear();
}

// Gives -1 when the export is missing, so tests can tell that case apart from zero live bands.
long BandObjects() {
    auto objects = Export<ObjectsFunction>(testband::kObjectsFunction);
    return objects ? objects() : -1;
}

// Returns the calls without their prefix; "1:" matches "1:ShowDW(TRUE)" but not "11:ShowDW(TRUE)",
// since the colon is part of the prefix.
std::vector<std::wstring> CallsOf(const std::vector<std::wstring>& log, int band) {
    const std::wstring prefix = std::to_wstring(band) + L":";
    std::vector<std::wstring> calls;
    for (const auto& line : log) {
        if (line.rfind(prefix, 0) == 0) calls.push_back(line.substr(prefix.size()));
    }
    return calls;
}

// Picks creation lines in log order; "3:Created(thread 42)" gives 3.
std::vector<int> BandNumbers(const std::vector<std::wstring>& log) {
    std::vector<int> numbers;
    for (const auto& line : log) {
        const size_t colon = line.find(L':');
        if (colon != std::wstring::npos && line.compare(colon + 1, 7, L"Created") == 0) {
            numbers.push_back(std::stoi(line.substr(0, colon)));
        }
    }
    return numbers;
}

std::vector<std::wstring> Matching(const std::vector<std::wstring>& log, const std::wstring& prefix) {
    std::vector<std::wstring> found;
    for (const auto& line : log) {
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

HRESULT GetProperty(IDispatch* object, const wchar_t* name, VARIANT& result) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(&result);
    return Invoke(object, name, DISPATCH_PROPERTYGET, none, &result);
}

// IDispatch requires the single argument of a property put to be named DISPID_PROPERTYPUT. The
// VARIANT is copied as a plain struct, so the caller keeps ownership of its contents.
HRESULT PutProperty(IDispatch* object, const wchar_t* name, const VARIANT& value) {
    VARIANT argument = value;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&argument, &put, 1, 1};
    return Invoke(object, name, DISPATCH_PROPERTYPUT, params, nullptr);
}

// Both flags are passed so a member such as "item" works whether the object exposes it as a method
// or as an indexed property.
HRESULT CallMethod(IDispatch* object, const wchar_t* name, const VARIANT& argument, VARIANT& result) {
    VARIANT copy = argument;
    DISPPARAMS params{&copy, nullptr, 1, 0};
    VariantInit(&result);
    return Invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &result);
}

// Gives null unless the property exists and holds an object; ComPtr takes its own reference before
// VariantClear releases the VARIANT's.
ComPtr<IDispatch> ObjectProperty(IDispatch* object, const wchar_t* name) {
    VARIANT value;
    ComPtr<IDispatch> found;
    if (SUCCEEDED(GetProperty(object, name, value)) && V_VT(&value) == VT_DISPATCH)
        found = V_DISPATCH(&value);
    VariantClear(&value);
    return found;
}

// Index is passed as VT_I4; a missing item or a non-object result gives null.
ComPtr<IDispatch> Item(IDispatch* collection, long index) {
    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = VT_I4;
    V_I4(&argument) = index;
    VARIANT value;
    ComPtr<IDispatch> found;
    if (SUCCEEDED(CallMethod(collection, L"item", argument, value)) && V_VT(&value) == VT_DISPATCH) {
        found = V_DISPATCH(&value);
    }
    VariantClear(&value);
    return found;
}

std::wstring TextOf(const VARIANT& value) {
    VARIANT text;
    VariantInit(&text);
    std::wstring result;
    if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)) && V_BSTR(&text)) {
        result = V_BSTR(&text);
    }
    VariantClear(&text);
    return result;
}

std::wstring StatusBarText(HWND statusBar) {
    // The high word of SB_GETTEXTLENGTH carries the drawing type, so only the low word is the
    // length.
    const LRESULT length = LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, 0, 0));
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(statusBar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::wstring WindowText(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

HostOptions TestBandOptions() {
    HostOptions options;
    options.bandProgId = testband::kProgId;
    return options;
}

void BrowserTest::SetUp() {
    // Browser objects here need a single-threaded apartment; the failure message below names where
    // the test DLL must be.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_NE(TestBandModule(), nullptr) << "VelmoraTestBand.dll beside the tests";
    // Clears entries left by earlier tests, so band numbers and calls seen by each test come only
    // from that test.
    ClearBandLog();
}

void BrowserTest::TearDown() {
    EXPECT_TRUE(CloseAllBrowsers(10000));
    CoUninitialize();
}

BrowserWindow* BrowserTest::Open(const std::wstring& url, HostOptions options) {
    return OpenBrowser(options, url);
}

}  // namespace velmora::browser::test
