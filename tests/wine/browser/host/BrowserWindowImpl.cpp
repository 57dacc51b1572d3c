/*
 * Implements each tab of a browser frame and the frame's window procedure. A BrowserFrame holds
 * the frame window, its tab row (present only from version 7), its tabs and the active tab. Each
 * BrowserWindowImpl owns its child controls, band, site, automation object and current page. Open
 * creates the frame and then the first tab; OpenTab builds controls, registers the tab, loads its
 * band and starts navigation. StartNavigation fires BeforeNavigate2 and posts kLoadMessage, and
 * LoadPending then reads, parses and completes the page. Render lays out the page and records
 * boxes_ for Click and LinkAt. BusyScope defers closes that arrive while a band call is running;
 * the frame's WM_NCDESTROY deletes the tabs and the frame.
 */
#include "BrowserWindowImpl.h"

#include <commctrl.h>
#include <shlguid.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <mutex>
#include <optional>

#include "BrowserRegistry.h"
#include "BrowserTexts.h"
#include "DocumentObjects.h"
#include "ShapingCaches.h"
#include "shared/win32/Handles.h"

namespace velmora::browser {

namespace {

// The address row's height; its fields are 6 pixels shorter and start 3 pixels below its top.
constexpr int kAddressHeight = 28;
constexpr int kButtonWidth = 48;
// Commands of the menu and the buttons.
constexpr UINT kCommandClose = 101;
constexpr UINT kCommandBack = 102;
constexpr UINT kCommandGo = 103;
constexpr UINT kCommandAbout = 104;
constexpr UINT kCommandOpenLink = 105;
constexpr UINT kCommandOpenLinkInNewWindow = 106;
constexpr UINT kCommandOpenLinkInNewTab = 107;
constexpr UINT kCommandCloseTab = 108;
// The tab row's height; its items are 4 pixels shorter, and each tab's controls start below it.
constexpr int kTabRowHeight = 26;
constexpr int kTabWidth = 180;
constexpr int kMargin = 8;
// The floor of a band's height; the band area is 4 pixels taller than the band, for a 2-pixel
// border.
constexpr int kMinimumBandHeight = 22;
// Asks GetBandInfo for all these fields, though only the heights of ptMinSize and ptActual are
// used.
constexpr DWORD kBandInfoMask =
    DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_TITLE | DBIM_MODEFLAGS | DBIM_BKCOLOR;

using win32::UniqueGdiObject;
using win32::UniqueMemoryDc;

// The page's own fonts, beside the system's: headings and links.
LOGFONTW PageFont(LONG height, LONG weight, BYTE underline) {
    LOGFONTW font{};
    // A negative height asks GDI for that character height, not cell height.
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfUnderline = underline;
    font.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters; the zeroed struct supplies the terminator.
    std::wcsncpy(font.lfFaceName, texts::kPageFontFace, LF_FACESIZE - 1);
    return font;
}

LOGFONTW HeadingFont() {
    return PageFont(-20, FW_BOLD, FALSE);
}

LOGFONTW LinkFont() {
    return PageFont(-12, FW_NORMAL, TRUE);
}

void RegisterClasses(WNDPROC frame, WNDPROC page) {
    // The first frame opened on any thread registers the classes; frames opened later, on any
    // thread, reuse them.
    static std::once_flag once;
    std::call_once(once, [&] {
        HoldShapingCaches({HeadingFont(), LinkFont()});
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW frameClass{};
        frameClass.cbSize = sizeof(frameClass);
        frameClass.lpfnWndProc = frame;
        frameClass.hInstance = GetModuleHandleW(nullptr);
        frameClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // A system colour index plus one is the form WNDCLASS takes for a system colour brush.
        frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        frameClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
        frameClass.lpszClassName = texts::kFrameClass;
        RegisterClassExW(&frameClass);
        WNDCLASSEXW bandClass{};
        bandClass.cbSize = sizeof(bandClass);
        // The band area does nothing itself: it only parents the band's window, which Layout sizes
        // inside it.
        bandClass.lpfnWndProc = DefWindowProcW;
        bandClass.hInstance = GetModuleHandleW(nullptr);
        bandClass.hCursor = frameClass.hCursor;
        bandClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        bandClass.lpszClassName = texts::kBandAreaClass;
        RegisterClassExW(&bandClass);
        WNDCLASSEXW pageClass{};
        pageClass.cbSize = sizeof(pageClass);
        pageClass.lpfnWndProc = page;
        pageClass.hInstance = GetModuleHandleW(nullptr);
        pageClass.hCursor = frameClass.hCursor;
        // The page area's WM_ERASEBKGND returns 1 and Render paints the background, so this brush
        // is not used for erasing.
        pageClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        pageClass.lpszClassName = texts::kPageAreaClass;
        RegisterClassExW(&pageClass);
    });
}

// Each tab's number, which the frame's private messages carry.
int NextTabId() {
    // Atomic because tabs open on several threads; ids start at 1 and are unique in the process,
    // so a message for a closed tab matches no tab.
    static std::atomic<int> next{0};
    return ++next;
}

std::wstring WindowText(HWND window) {
    // One extra character for the terminator; the text is then cut to the count copied, so an
    // empty window gives "".
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ExeFolder() {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    // Keeps everything up to and including the last backslash; a path without one gives an empty
    // folder.
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// Exact, case-sensitive comparison against upper-case tag names.
bool IsOneOf(const std::wstring& tag, std::initializer_list<const wchar_t*> tags) {
    return std::any_of(tags.begin(), tags.end(), [&](const wchar_t* t) { return tag == t; });
}

// Elements that are not drawn at all: the document's structure and scripts.
bool IsStructure(const std::wstring& tag) {
    return IsOneOf(tag, {L"HTML", L"HEAD", L"BODY", L"TITLE", L"SCRIPT", L"META", L"STYLE", L"LINK"});
}

bool IsBlock(const std::wstring& tag) {
    return IsOneOf(
        tag, {L"P", L"H1", L"H2", L"H3", L"DIV", L"TABLE", L"IFRAME", L"BR", L"HR", L"UL", L"LI", L"FORM"});
}

// A size attribute in pixels: a number, or a percentage of the room there is; none when it is neither.
std::optional<int> PixelsGiven(const std::wstring* text, int room) {
    // "50%" with room 600 gives 300; "120px" gives 120, since wcstol stops at 'p'; "wide" gives
    // none. Plain numbers are clamped to 0..4000, but percentages are not clamped.
    if (text == nullptr || text->empty()) return std::nullopt;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text->c_str(), &end, 10);
    if (end == text->c_str()) return std::nullopt;
    if (*end == L'%') return static_cast<int>(room * value / 100);
    return static_cast<int>(std::clamp(value, 0L, 4000L));
}

// The enclosing table or inline frame that draws this element inside its box, or -1.
int EnclosingBox(const Page& page, size_t index) {
    // Walks up the parent chain to the root (parent -1) and returns the nearest table or inline
    // frame; a TD inside a TABLE inside a DIV gives the TABLE's index.
    for (int at = page.elements[index]->parent; at >= 0;
         at = page.elements[static_cast<size_t>(at)]->parent) {
        const std::wstring& tag = page.elements[static_cast<size_t>(at)]->tag;
        if (tag == L"TABLE" || tag == L"IFRAME") return at;
    }
    return -1;
}

// The texts that tables and inline frames show of the elements inside them, by the box's index: one pass
// over the page, so that laying out a long page stays linear in its length.
std::vector<std::wstring> InnerTexts(const Page& page, const std::vector<int>& enclosing) {
    // Each element's text goes only to its nearest enclosing box, prefixed by three spaces: cells
    // "A" and "B" in one table give that table "   A   B".
    std::vector<std::wstring> inner(page.elements.size());
    for (size_t i = 0; i < page.elements.size(); ++i) {
        if (enclosing[i] >= 0 && !page.elements[i]->text.empty())
            inner[static_cast<size_t>(enclosing[i])] += L"   " + page.elements[i]->text;
    }
    return inner;
}

// What a box shows: its tag and size, its source and its text (a table's cells included).
std::wstring ElementLabel(const PageElement& element, const std::wstring& inner) {
    // An IMG with width 100, no height and src pic.gif gives "IMG 100 x auto   pic.gif".
    std::wstring label = element.tag;
    const std::wstring* width = element.Attribute(L"width");
    const std::wstring* height = element.Attribute(L"height");
    if (width || height) label += L" " + (width ? *width : L"auto") + L" x " + (height ? *height : L"auto");
    for (const wchar_t* name : {L"src", L"alt"}) {
        if (const std::wstring* value = element.Attribute(name)) label += L"   " + *value;
    }
    if (!element.text.empty()) label += L"   " + element.text;
    return label + inner;
}

}  // namespace

// True while any tab of the frame is inside a BusyScope, that is, inside a call to its band or its
// event sinks.
bool BrowserFrame::AnyBusy() const {
    return std::any_of(tabs.begin(), tabs.end(), [](const BrowserWindowImpl* tab) { return tab->busy_ > 0; });
}

// Private messages carry a tab's id; a tab closed after the post matches nothing here, and its
// message is dropped.
BrowserWindowImpl* BrowserFrame::TabOfId(int id) const {
    for (BrowserWindowImpl* tab : tabs) {
        if (tab->id_ == id) return tab;
    }
    return nullptr;
}

// Each tab takes its own copy of the options, so filling in pagesFolder here does not change the
// caller's options.
BrowserWindowImpl::BrowserWindowImpl(const HostOptions& options, BrowserFrame& frame)
    : options_(options), frameData_(&frame), id_(NextTabId()), frame_(frame.window) {
    // Default folder: "pages" beside the running program.
    if (options_.pagesFolder.empty()) options_.pagesFolder = ExeFolder() + texts::kPagesFolder;
    // ReadPageSource appends a file name directly, so the folder must end in a separator.
    if (options_.pagesFolder.back() != L'\\' && options_.pagesFolder.back() != L'/')
        options_.pagesFolder += L'\\';
}

BrowserWindowImpl::~BrowserWindowImpl() = default;

// Returns a frame whose window already exists, with its menu and, from version 7, its tab row; the
// frame has no tabs yet.
BrowserFrame* BrowserWindowImpl::CreateFrame(const HostOptions& options) {
    RegisterClasses(FrameProcedure, PageProcedure);
    auto* frame = new BrowserFrame;
    frame->ieVersion = options.ieVersion;
    // Read once per frame and kept for every caption the frame shows later.
    frame->customTitle = CustomWindowTitle();
    frame->observer = options.frameObserver;
    // Internet Explorer 6 shows an empty caption until the first page; 7 and later their name alone.
    const std::wstring caption =
        options.ieVersion >= kFirstTabbedVersion ? BrowserName(options.ieVersion, frame->customTitle) : L"";
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // The frame is passed as the creation parameter, so FrameProcedure stores it and sets
    // frame->window before CreateWindowExW returns.
    const HWND window = CreateWindowExW(0, texts::kFrameClass, caption.c_str(),
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, options.left, options.top,
                                        options.width, options.height, nullptr, nullptr, instance, frame);
    // No window means no WM_NCDESTROY will ever delete the frame, so it is deleted here.
    if (window == nullptr) {
        delete frame;
        return nullptr;
    }
    SetMenu(window, CreateMainMenu(options.ieVersion));
    // Only tabbed versions get a tab row; elsewhere a null tabRow is what marks the untabbed
    // browser.
    if (options.ieVersion >= kFirstTabbedVersion) {
        frame->tabRow = CreateWindowExW(
            0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FIXEDWIDTH | TCS_FOCUSNEVER,
            0, 0, 0, 0, window, nullptr, instance, nullptr);
        if (frame->tabRow != nullptr) {
            SendMessageW(frame->tabRow, WM_SETFONT,
                         reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
            // Fixed tab width and height, packed as the low and high words.
            SendMessageW(frame->tabRow, TCM_SETITEMSIZE, 0, MAKELPARAM(kTabWidth, kTabRowHeight - 4));
        }
    }
    return frame;
}

BrowserWindowImpl* BrowserWindowImpl::Open(const HostOptions& options, const std::wstring& url) {
    BrowserFrame* frame = CreateFrame(options);
    if (frame == nullptr) return nullptr;
    // The observer hears of the frame before the first tab and its band exist.
    if (frame->observer) frame->observer(frame->window, url, true);
    // The first tab is always shown.
    BrowserWindowImpl* window = OpenTab(*frame, options, url, true);
    // A frame without its first tab is no browser window: it goes (its end deletes it).
    if (window == nullptr) DestroyWindow(frame->window);
    // Null when the frame could not be made or its first tab failed.
    return window;
}

BrowserWindowImpl* BrowserWindowImpl::OpenTab(BrowserFrame& frame, const HostOptions& options,
                                              const std::wstring& url, bool foreground) {
    // Deleted either here on failure, in CloseTab, or by the frame's WM_NCDESTROY.
    auto* window = new BrowserWindowImpl(options, frame);
    // Taken before the tab is added: the frame's first tab is shown at once and becomes active.
    const bool first = frame.tabs.empty();
    // A tab whose page area could not be made is deleted before anything knows of it.
    if (!window->CreateControls(first)) {
        delete window;
        return nullptr;
    }
    frame.tabs.push_back(window);
    // From here on, IsOpen(window) is true until the tab is unregistered.
    RegisterWindow(window, frame.window);
    if (frame.tabRow != nullptr) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(texts::kTabConnecting);
        // The tab row's item is added at the same index as the tab in frame.tabs, which keeps
        // TCM_GETCURSEL and the tab list in step.
        SendMessageW(frame.tabRow, TCM_INSERTITEMW, frame.tabs.size() - 1, reinterpret_cast<LPARAM>(&item));
    }
    // The first tab lays out the whole frame, tab row included, then shows and paints the frame.
    if (first) {
        frame.active = window;
        if (frame.tabRow != nullptr) SendMessageW(frame.tabRow, TCM_SETCURSEL, 0, 0);
        LayoutFrame(frame);
        ShowWindow(frame.window, SW_SHOWNORMAL);
        UpdateWindow(frame.window);
    } else {
        // A later tab's controls were created hidden; they are laid out now but appear only when
        // it is selected.
        window->Layout();
    }
    // A tab's band is made with its tab; it is shown when its tab is (IE shows one tab's toolbars at a
    // time).
    window->LoadBand();
    // The band is sited before the first navigation, so it sees that navigation's BeforeNavigate2.
    // A band or sink that runs messages may close the tab, so openness is checked after each step.
    if (!IsOpen(window)) return nullptr;
    // Any sink of BeforeNavigate2 may close the tab as well.
    if (!url.empty()) window->StartNavigation(url);
    if (!IsOpen(window)) return nullptr;
    // A background tab stays hidden; a foreground one is switched to only after its navigation has
    // started.
    if (foreground && !first) window->SelectTab();
    return window;
}

// Prefers the frame's active tab, otherwise the frame's first tab in the list; frames of other
// threads give null.
BrowserWindowImpl* BrowserWindowImpl::OfFrame(HWND frame) {
    BrowserWindowImpl* first = nullptr;
    for (BrowserWindowImpl* window : ThreadWindows()) {
        if (window->frame_ != frame) continue;
        if (window->IsActiveTab()) return window;
        if (first == nullptr) first = window;
    }
    return first;
}

// Only compares pointers, so it may be given a pointer to a tab that has already been deleted.
bool BrowserWindowImpl::IsOpen(const BrowserWindowImpl* window) {
    const auto& windows = ThreadWindows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Out-of-range indexes give null rather than reading past the list.
BrowserWindow* BrowserWindowImpl::TabAt(int index) const {
    if (index < 0 || index >= TabCount()) return nullptr;
    return frameData_->tabs[static_cast<size_t>(index)];
}

int BrowserWindowImpl::TabIndex() const {
    const auto& tabs = frameData_->tabs;
    // A tab that has left the list gives TabCount().
    return static_cast<int>(std::find(tabs.begin(), tabs.end(), this) - tabs.begin());
}

// A browser's menu bar; only what this browser can do is enabled.
HMENU BrowserWindowImpl::CreateMainMenu(int ieVersion) {
    // Edit, Favorites and Tools are empty menus; About is greyed out; Close Tab appears only in
    // tabbed versions.
    const HMENU bar = CreateMenu();
    const HMENU file = CreatePopupMenu();
    if (ieVersion >= kFirstTabbedVersion)
        AppendMenuW(file, MF_STRING, kCommandCloseTab, texts::kMenuCloseTab);
    AppendMenuW(file, MF_STRING, kCommandClose, L"&Close");
    const HMENU view = CreatePopupMenu();
    AppendMenuW(view, MF_STRING, kCommandBack, L"&Back");
    const HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING | MF_GRAYED, kCommandAbout, L"&About the demonstration browser");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"&Edit");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"F&avorites");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"&Tools");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");
    return bar;
}

// The tab's own controls, children of the frame: shown now for the frame's first tab, else when it is
// selected.
bool BrowserWindowImpl::CreateControls(bool shown) {
    // The automation object and the site are given this tab as their port; ReleaseBand detaches
    // both.
    browser_ = WebBrowserObject::Create(this);
    site_ = BandSite::Create(this);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Every control starts at zero size; Layout places them.
    const DWORD visible = shown ? WS_VISIBLE : 0;
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    back_ = CreateWindowExW(0, L"BUTTON", L"Back", WS_CHILD | visible | BS_PUSHBUTTON, 0, 0, 0, 0, frame_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kCommandBack)), instance, nullptr);
    go_ = CreateWindowExW(0, L"BUTTON", L"Go", WS_CHILD | visible | BS_PUSHBUTTON, 0, 0, 0, 0, frame_,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kCommandGo)), instance, nullptr);
    addressLabel_ = CreateWindowExW(0, L"STATIC", L"Address", WS_CHILD | visible | SS_CENTERIMAGE, 0, 0, 0, 0,
                                    frame_, nullptr, instance, nullptr);
    address_ =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | visible | ES_AUTOHSCROLL | WS_TABSTOP, 0,
                        0, 0, 0, frame_, nullptr, instance, nullptr);
    bandArea_ = CreateWindowExW(0, texts::kBandAreaClass, L"", WS_CHILD | visible | WS_CLIPCHILDREN, 0, 0, 0,
                                0, frame_, nullptr, instance, nullptr);
    // The tab is passed as the page area's creation parameter; PageProcedure reads it back to
    // reach this tab.
    page_ = CreateWindowExW(WS_EX_CLIENTEDGE, texts::kPageAreaClass, L"", WS_CHILD | visible | WS_TABSTOP, 0,
                            0, 0, 0, frame_, nullptr, instance, this);
    status_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | visible | SBARS_SIZEGRIP, 0, 0, 0, 0,
                              frame_, nullptr, instance, nullptr);
    for (HWND child : {back_, go_, addressLabel_, address_, status_}) {
        if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Only a missing page area is fatal. The controls made so far are destroyed, so a failed tab
    // leaves nothing on the frame.
    if (page_ == nullptr) {
        for (HWND child : {back_, go_, addressLabel_, address_, bandArea_, status_}) {
            if (child) DestroyWindow(child);
        }
        return false;
    }
    return true;
}

// Hides or shows this tab's controls when tabs are switched.
void BrowserWindowImpl::ShowControls(bool show) {
    for (HWND child : {back_, go_, addressLabel_, address_, bandArea_, page_, status_}) {
        if (child) ShowWindow(child, show ? SW_SHOW : SW_HIDE);
    }
}

// As the browser loads a toolbar: create it by ProgID, site it, ask its size, show it when its tab is the
// shown one. A band that fails leaves the browser without a toolbar; it says so in the status bar.
void BrowserWindowImpl::LoadBand() {
    // The scope is held across every call into the band, so a close arriving while the band runs
    // messages waits until LoadBand returns.
    const BusyScope busy(*this);
    // With no ProgID the band area gets no height, since Layout sizes it only for S_OK.
    if (options_.bandProgId.empty()) {
        bandResult_ = S_FALSE;
        ShowStatus(texts::kNoBand);
        Layout();
        return;
    }
    // create covers t0 to t1, setSite t1 to t2, and show t2 to t3.
    LARGE_INTEGER frequency, t0, t1, t2;
    QueryPerformanceFrequency(&frequency);
    auto ms = [&](const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
        return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
               static_cast<double>(frequency.QuadPart);
    };
    QueryPerformanceCounter(&t0);
    CLSID clsid{};
    // hr keeps the first failure; each later step runs only while everything before it has
    // succeeded.
    HRESULT hr = CLSIDFromProgID(options_.bandProgId.c_str(), &clsid);
    ComPtr<IUnknown> band;
    if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&band));
    QueryPerformanceCounter(&t1);
    ComPtr<IObjectWithSite> withSite;
    if (SUCCEEDED(hr)) hr = band.As(&withSite);
    // The site is passed as its IOleWindow, the same pointer its QueryInterface gives for
    // IUnknown.
    if (SUCCEEDED(hr)) hr = withSite->SetSite(static_cast<IOleWindow*>(site_.Get()));
    QueryPerformanceCounter(&t2);
    timings_.create = ms(t0, t1);
    timings_.setSite = ms(t1, t2);
    ComPtr<IDeskBand> deskBand;
    if (SUCCEEDED(hr)) hr = band.As(&deskBand);
    // Any failing step ends here: a missing IDeskBand, for example, after SetSite has already
    // succeeded.
    if (FAILED(hr)) {
        // A band that was sited but cannot be used has its site taken back, so it does not hold
        // the site on.
        if (withSite) withSite->SetSite(nullptr);
        bandResult_ = hr;
        wchar_t code[16];
        // E_NOINTERFACE gives " (0x80004002)", 13 characters, within the buffer of 16.
        wsprintfW(code, L" (0x%08lX)", static_cast<unsigned long>(hr));
        bandNote_ = std::wstring(texts::kBandMissing) + options_.bandProgId + code;
        ShowStatus(bandNote_);
        Layout();
        return;
    }
    // From here on, the band is kept and must go through ReleaseBand.
    band_ = band;
    // Optional: without IInputObject the band never sees keys from TranslateKey.
    band.As(&inputObject_);
    DESKBANDINFO info{};
    info.dwMask = kBandInfoMask;
    // A starting background colour, given to the band along with DBIM_BKCOLOR.
    info.crBkgnd = GetSysColor(COLOR_BTNFACE);
    if (SUCCEEDED(deskBand->GetBandInfo(0, DBIF_VIEWMODE_NORMAL, &info))) {
        // The larger of the minimum and actual heights, never under 22: minimum 20 and actual 26
        // give 26; both 0 give 22.
        bandHeight_ = std::max<int>(static_cast<int>(std::max<LONG>(info.ptMinSize.y, info.ptActual.y)),
                                    kMinimumBandHeight);
    } else {
        bandHeight_ = kMinimumBandHeight;
    }
    HWND bandWindow = nullptr;
    // bandWindow_ stays null if the band gives no window; Layout then leaves the band's window
    // alone.
    if (SUCCEEDED(deskBand->GetWindow(&bandWindow))) bandWindow_ = bandWindow;
    bandResult_ = S_OK;
    Layout();
    // A background tab's band stays hidden until SelectTab shows it.
    if (IsActiveTab()) deskBand->ShowDW(TRUE);
    LARGE_INTEGER t3;
    QueryPerformanceCounter(&t3);
    timings_.show = ms(t2, t3);
}

// Stacks the tab's controls from top to bottom: tab row (if any), address row, band area, page
// area, status bar.
void BrowserWindowImpl::Layout() {
    if (frame_ == nullptr) return;
    RECT client{};
    GetClientRect(frame_, &client);
    const int width = static_cast<int>(client.right);
    // Frame width 800 with a tab row: Back at x 8 to 56 and y 29, label at 64, address from 116
    // with width 624, Go at 744.
    const int top = frameData_->tabRow != nullptr ? kTabRowHeight : 0;
    int y = top + 3;
    const int field = kAddressHeight - 6;
    MoveWindow(back_, kMargin, y, kButtonWidth, field, TRUE);
    int x = kMargin + kButtonWidth + 8;
    MoveWindow(addressLabel_, x, y, 48, field, TRUE);
    x += 52;
    MoveWindow(address_, x, y, std::max(0, width - x - kButtonWidth - kMargin - 4), field, TRUE);
    MoveWindow(go_, std::max(x, width - kButtonWidth - kMargin), y, kButtonWidth, field, TRUE);
    y += kAddressHeight;
    // A tab without a loaded band gives its band area no height, so the page area moves up.
    const int bandHeight = bandResult_ == S_OK ? bandHeight_ + 4 : 0;
    MoveWindow(bandArea_, 0, y, width, bandHeight, TRUE);
    // The band's window is moved only while the band has made it a child of the band area.
    if (bandWindow_ != nullptr && GetParent(bandWindow_) == bandArea_) {
        MoveWindow(bandWindow_, 2, 2, std::max(0, width - 4), bandHeight_, TRUE);
    }
    y += bandHeight;
    // The status bar places itself at the bottom when sent WM_SIZE; its height is then read to fit
    // the page area above it.
    SendMessageW(status_, WM_SIZE, 0, 0);
    RECT statusBox{};
    GetWindowRect(status_, &statusBox);
    const int statusHeight = statusBox.bottom - statusBox.top;
    // Never a negative height when the frame is smaller than its rows.
    MoveWindow(page_, 0, y, width, std::max<int>(0, static_cast<int>(client.bottom) - y - statusHeight),
               TRUE);
}

// Used on WM_SIZE and for the first tab; every tab is laid out, hidden ones included.
void BrowserWindowImpl::LayoutFrame(BrowserFrame& frame) {
    if (frame.tabRow != nullptr) {
        RECT client{};
        GetClientRect(frame.window, &client);
        MoveWindow(frame.tabRow, 0, 0, static_cast<int>(client.right), kTabRowHeight, TRUE);
    }
    for (BrowserWindowImpl* tab : frame.tabs) tab->Layout();
}

void BrowserWindowImpl::SelectTab() {
    BrowserFrame& frame = *frameData_;
    // Selecting the shown tab, or a tab that is closing, does nothing.
    if (frame.active == this || closing_) return;
    BrowserWindowImpl* previous = frame.active;
    // Set before the previous band is hidden, so a second selection made while that band runs
    // messages wins.
    frame.active = this;
    // As Internet Explorer switches tabs: the shown tab's toolbars are hidden, the chosen tab's shown.
    if (previous != nullptr) {
        // The previous tab's band gets ShowDW(FALSE) before its controls are hidden.
        previous->ShowBand(false);
        previous->ShowControls(false);
    }
    // The calls into the previous band may have closed this tab or selected another; then nothing
    // more is shown.
    if (!IsOpen(this) || frame.active != this) return;
    Layout();
    ShowControls(true);
    if (frame.tabRow != nullptr)
        SendMessageW(frame.tabRow, TCM_SETCURSEL, static_cast<WPARAM>(TabIndex()), 0);
    ShowTitle();
    ShowBand(true);
}

void BrowserWindowImpl::ShowBand(bool show) {
    // Once ReleaseBand has begun, the band gets no more ShowDW calls.
    if (!band_ || closing_) return;
    const BusyScope busy(*this);
    ComPtr<IDockingWindow> docking;
    if (SUCCEEDED(band_.As(&docking))) docking->ShowDW(show ? TRUE : FALSE);
}

void BrowserWindowImpl::ShowTitle() {
    // No page yet: the caption shows only the browser's name, and only in a tabbed browser's
    // active tab.
    if (!pageData_) {
        // A tab before its first page: the browser's name alone (Internet Explorer 6 has no tabs).
        if (IsActiveTab() && frameData_->tabRow != nullptr)
            SetWindowTextW(frame_, BrowserName(frameData_->ieVersion, frameData_->customTitle).c_str());
        return;
    }
    // A page without a title shows its address instead.
    const std::wstring title = pageData_->title.empty() ? pageData_->url : pageData_->title;
    // Only the shown tab sets the frame's caption.
    if (IsActiveTab()) {
        SetWindowTextW(frame_, FrameCaption(frameData_->ieVersion, title, frameData_->customTitle).c_str());
    }
    // Background tabs still update their own item in the tab row.
    if (frameData_->tabRow != nullptr) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(title.c_str());
        SendMessageW(frameData_->tabRow, TCM_SETITEMW, static_cast<WPARAM>(TabIndex()),
                     reinterpret_cast<LPARAM>(&item));
    }
}

ComPtr<IWebBrowser2> BrowserWindowImpl::Browser() const {
    // The automation object seen as its IWebBrowser2 base; the returned ComPtr holds a reference
    // of its own.
    return ComPtr<IWebBrowser2>(static_cast<IWebBrowser2*>(browser_.Get()));
}

void BrowserWindowImpl::ShowStatus(const std::wstring& text) {
    statusText_ = text;
    if (status_) SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The same text is reported to sinks as StatusTextChange.
    if (browser_) browser_->FireStatusTextChange(text);
}

void BrowserWindowImpl::StartNavigation(const std::wstring& link) {
    // Firing BeforeNavigate2 may run the band's code, so a close arriving meanwhile is deferred.
    const BusyScope busy(*this);
    if (closing_) return;
    // The address is completed before the event, so sinks see the full URL.
    const std::wstring url = CompleteUrl(link);
    // True when a sink cancelled the navigation.
    const bool cancelled =
        browser_->FireBeforeNavigate2(static_cast<IWebBrowser2*>(browser_.Get()), url, L"");
    // A sink may have closed the tab while the event ran.
    if (closing_) return;
    std::wstring lower = url;
    // Lower-cased only for the scheme test: "JavaScript:void(0)" matches as well.
    for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
    // A script address runs in the page; this browser runs no scripts.
    if (cancelled || lower.rfind(L"javascript:", 0) == 0) {
        // settled_ counts navigations that are over, cancelled ones included, so NavigateAndWait
        // returns for them too.
        ++settled_;
        return;
    }
    // Queued; each kLoadMessage loads the oldest pending address.
    pending_.push_back(url);
    ShowStatus(texts::kOpening + url + L"...");
    // Posted with this tab's id, so the frame's handler finds this tab by TabOfId, or drops the
    // message if the tab has gone.
    PostMessageW(frame_, kLoadMessage, static_cast<WPARAM>(id_), 0);
}

void BrowserWindowImpl::StartNewWindow(const std::wstring& link) {
    if (closing_) return;
    // Queued; kNewWindowMessage takes the whole queue at once.
    newWindows_.push_back(CompleteUrl(link));
    PostMessageW(frame_, kNewWindowMessage, static_cast<WPARAM>(id_), 0);
}

bool BrowserWindowImpl::NavigateAndWait(const std::wstring& url, DWORD timeoutMs) {
    // Counts from the value before the navigation, so navigations that have already ended do not
    // count.
    const int before = settled_;
    StartNavigation(url);
    // False on a timeout, and false when the window closed during the wait.
    return PumpBrowserUntil([&] { return !IsOpen(this) || settled_ > before; }, timeoutMs) && IsOpen(this);
}

// found is false only when the file cannot be opened; an address with no page file is an empty
// page.
std::wstring BrowserWindowImpl::ReadPageSource(const std::wstring& url, bool& found) const {
    found = false;
    const std::wstring name = PageFileOf(url);
    if (name.empty()) {
        found = true;  // about:blank and the like: an empty page
        return L"";
    }
    win32::UniqueKernelHandle file(CreateFileW((options_.pagesFolder + name).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                               nullptr));
    // The file is missing or cannot be opened, so LoadPending builds its not-found page.
    if (!file) return L"";
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    // A read error ends the loop, keeping what was read so far.
    while (ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    found = true;
    // UTF-8 never yields more UTF-16 units than bytes, so the byte count is enough room; an empty
    // file gives "".
    std::wstring text(bytes.size(), L'\0');
    text.resize(
        static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                text.data(), static_cast<int>(text.size()))));
    return text;
}

void BrowserWindowImpl::LoadPending() {
    const BusyScope busy(*this);
    if (closing_ || pending_.empty()) return;
    // The oldest pending address first, one per message.
    const std::wstring url = pending_.front();
    pending_.erase(pending_.begin());
    bool found = false;
    std::wstring source = ReadPageSource(url, found);
    // An unreadable page becomes a page whose title and heading are kNotFoundTitle and whose text
    // is the address.
    if (!found) {
        source = std::wstring(L"<html><head><title>") + texts::kNotFoundTitle + L"</title></head><body><h1>" +
                 texts::kNotFoundTitle + L"</h1><p>" + url + L"</p></body></html>";
    }
    // Shared, so document and element objects handed to sinks keep the page alive after the tab
    // moves on.
    pageData_ = std::make_shared<Page>(ParsePage(url, source));
    const HWND page = page_;
    // Changes made through the document repaint the page area; the callback holds only the window
    // handle, not the tab.
    document_ = MakeDocument(pageData_, [page] { InvalidateRect(page, nullptr, TRUE); });
    // A page reached by GoBack is not added again: history [a, b] goes back to [a] and loads a.
    if (!goingBack_) history_.push_back(url);
    goingBack_ = false;
    SetWindowTextW(address_, url.c_str());
    ShowTitle();
    InvalidateRect(page_, nullptr, TRUE);
    // The browser object is the dispatch of the top-level frame; sinks tell top-level events by
    // this pointer.
    IDispatch* top = static_cast<IWebBrowser2*>(browser_.Get());
    // Held here, so a sink that navigates during the events cannot free the page being walked.
    const std::shared_ptr<Page> current = pageData_;
    browser_->FireNavigateComplete2(top, url);
    browser_->FireTitleChange(current->title.empty() ? url : current->title);
    // Inline frames navigate while the page loads, and complete before it.
    for (const auto& element : current->elements) {
        // A sink may close the tab during any event.
        if (closing_) return;
        const std::wstring* src = element->Attribute(L"src");
        if (element->tag != L"IFRAME" || src == nullptr) continue;
        // The frame's address is resolved against the page's own address.
        const std::wstring frameUrl = ResolveUrl(url, *src);
        const std::wstring* name = element->Attribute(L"name");
        // Each inline frame gets its own element object as the event's dispatch, so sinks tell it
        // from the top-level page.
        ComPtr<IDispatch> target =
            MakeElement(current, element, [page] { InvalidateRect(page, nullptr, TRUE); });
        // A cancelled frame navigation gets no completion events; frames load no content of their
        // own.
        if (!browser_->FireBeforeNavigate2(target.Get(), frameUrl, name ? *name : L"")) {
            browser_->FireNavigateComplete2(target.Get(), frameUrl);
            browser_->FireDocumentComplete(target.Get(), frameUrl);
        }
    }
    // A sink may close the tab during any event.
    if (closing_) return;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // Only the top-level DocumentComplete is timed, including whatever the sinks do in it.
    browser_->FireDocumentComplete(top, url);
    QueryPerformanceCounter(&end);
    documentCompleteMs_ =
        static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    // Both counters move only when the top-level document completes, never for frames.
    ++completed_;
    ++settled_;
    if (closing_) return;
    ShowStatus(bandNote_.empty() ? std::wstring(texts::kDone)
                                 : std::wstring(texts::kDone) + L" - " + bandNote_);
    // Windows the page asks for open only after its document is complete, in the order the page
    // gave them.
    for (const PopupRequest& popup : current->popups) OpenPopup(popup);
}

// A user-initiated request is a page link; otherwise a script's request is told apart by whether
// it gave custom features.
void BrowserWindowImpl::OpenPopup(const PopupRequest& popup) {
    const NewWindowCause cause = popup.userInitiated    ? NewWindowCause::PageLink
                                 : popup.customFeatures ? NewWindowCause::PageScriptFeatures
                                                        : NewWindowCause::PageScript;
    // The version and the cause decide both the NWMF flags sent with NewWindow3 and where the
    // window goes.
    const NewWindowRoute route = RouteNewWindow(frameData_->ieVersion, cause);
    RequestWindow(popup, route.flags, route.placement);
}

bool BrowserWindowImpl::OpenNewWindow(const std::wstring& url, DWORD flags) {
    // Here the placement follows from the flags themselves (PlacementOfFlags), with no gesture
    // involved.
    return RequestWindow({url, false, (flags & NWMF_USERINITED) != 0}, flags,
                         PlacementOfFlags(frameData_->ieVersion, flags));
}

bool BrowserWindowImpl::OpenLink(const std::wstring& url, LinkGesture gesture) {
    // The switch covers every gesture; this initial value only gives the variable a defined start.
    NewWindowCause cause = NewWindowCause::MenuNewWindow;
    switch (gesture) {
        case LinkGesture::CtrlClick:
            cause = NewWindowCause::CtrlClick;
            break;
        case LinkGesture::MiddleClick:
            cause = NewWindowCause::MiddleClick;
            break;
        case LinkGesture::ShiftClick:
            cause = NewWindowCause::ShiftClick;
            break;
        case LinkGesture::MenuNewTab:
            cause = NewWindowCause::MenuNewTab;
            break;
        case LinkGesture::MenuNewWindow:
            cause = NewWindowCause::MenuNewWindow;
            break;
    }
    // Every gesture counts as the user's, and never asks for a thread of its own.
    const NewWindowRoute route = RouteNewWindow(frameData_->ieVersion, cause);
    return RequestWindow({url, false, true}, route.flags, route.placement);
}

bool BrowserWindowImpl::RequestWindow(const PopupRequest& popup, DWORD flags, Placement placement) {
    // As Internet Explorer does: the events first, and a cancelled window is never created. A band that
    // asks another program during the events lets messages run: a close waits until they are over.
    if (closing_) return false;
    // Both events may run sink code, so a close that arrives meanwhile waits for the scope to end.
    const BusyScope busy(*this);
    // FireNewWindow2 returns true when a sink cancelled; NewWindow3 is fired only when enabled and
    // NewWindow2 was not cancelled.
    if (browser_->FireNewWindow2() ||
        (options_.fireNewWindow3 && browser_->FireNewWindow3(popup.url, LocationUrl(), flags))) {
        // The observer hears of cancelled windows too, with created false.
        if (options_.popupObserver) options_.popupObserver(popup.url, false);
        return false;
    }
    // The tab may have been closed while the events ran.
    if (closing_) return false;
    if (options_.popupObserver) options_.popupObserver(popup.url, true);
    // Tabs open on this frame's thread; only ForegroundTab is switched to.
    if (placement != Placement::Frame) {
        // A tab of this frame, on its thread (Internet Explorer 7 and later).
        return OpenTab(*frameData_, options_, popup.url, placement == Placement::ForegroundTab) != nullptr;
    }
    // A new frame takes this tab's options, moved and made smaller.
    HostOptions options = options_;
    // Shared by every thread, hence the interlocked increment.
    static LONG cascade = 0;
    // Steps run from 0 to 7, then repeat: with step 3, left moves by 30 + 72 = 102 pixels.
    const LONG step = InterlockedIncrement(&cascade) % 8;
    options.left = options_.left + 30 + static_cast<int>(step) * 24;
    options.top = options_.top + 30 + static_cast<int>(step) * 24;
    // Two thirds of the size, at least 420 x 320: an 820 x 600 window opens one of 546 x 400.
    options.width = std::max(420, options_.width * 2 / 3);
    options.height = std::max(320, options_.height * 2 / 3);
    // A window asking for its own thread is started without waiting for it.
    if (popup.ownThread) {
        StartBrowserThread(options, popup.url, nullptr);
    } else {
        Open(options, popup.url);
    }
    // True once no sink cancelled, whether or not the new window then opened.
    return true;
}

void BrowserWindowImpl::GoBack() {
    // Needs the current page and one before it.
    if (history_.size() < 2) return;
    history_.pop_back();
    const std::wstring previous = history_.back();
    // Tells LoadPending not to add the page to history again.
    goingBack_ = true;
    StartNavigation(previous);
}

// A page's window.close(): its tab goes, and the frame with its last tab.
void BrowserWindowImpl::Quit() {
    // Posted, so the close happens after the page's call has returned; with other tabs only this
    // one goes.
    if (frameData_->tabs.size() > 1) {
        PostMessageW(frame_, kCloseTabMessage, static_cast<WPARAM>(id_), 0);
    } else {
        PostMessageW(frame_, WM_CLOSE, 0, 0);
    }
}

// Records what the band reported; which band it was does not matter, as a tab has one band.
void BrowserWindowImpl::BandFocusChanged(IUnknown*, bool focused) {
    bandFocus_ = focused;
}

// After ReleaseBand the band gets no services, even through a site it still holds.
HRESULT BrowserWindowImpl::QueryBrowserService(REFGUID service, REFIID iid, void** object) {
    if (closing_) return E_FAIL;
    // A host without a browser object answers no service.
    if (!options_.siteOffersBrowser) return E_NOINTERFACE;
    return browser_->QueryService(service, iid, object);
}

bool BrowserWindowImpl::TranslateKey(MSG& message) {
    // While the band has the focus, it sees the keys first, as Internet Explorer lets it.
    if (inputObject_ && bandFocus_ && inputObject_->HasFocusIO() == S_OK) {
        // A key the band used (S_OK) is consumed; otherwise the browser's own keys follow.
        if (inputObject_->TranslateAcceleratorIO(&message) == S_OK) return true;
    }
    // The browser's own keys act on key-down only.
    if (message.message != WM_KEYDOWN) return false;
    // Enter in the address line navigates to what was typed there.
    if (message.hwnd == address_ && message.wParam == VK_RETURN) {
        StartNavigation(WindowText(address_));
        return true;
    }
    // The browser's accelerator: Backspace outside its own address line goes back a page.
    if (message.wParam == VK_BACK && message.hwnd != address_) {
        // Backspace is consumed even when there is no earlier page.
        GoBack();
        return true;
    }
    return false;
}

// Only the outermost scope acts, once busy_ is back to zero.
BrowserWindowImpl::BusyScope::~BusyScope() {
    if (--window_.busy_ != 0) return;
    // A tab close deferred while the tab was busy is posted now, to run after the current call
    // unwinds.
    if (window_.closeTabRequested_) {
        window_.closeTabRequested_ = false;
        PostMessageW(window_.frame_, kCloseTabMessage, static_cast<WPARAM>(window_.id_), 0);
    }
    // A frame close waits until no tab of the frame is busy, so the last scope to end across all
    // the tabs posts it.
    BrowserFrame& frame = *window_.frameData_;
    if (frame.closeRequested && !frame.AnyBusy()) {
        frame.closeRequested = false;
        PostMessageW(frame.window, WM_CLOSE, 0, 0);
    }
}

// Does nothing once ReleaseBand has begun.
void BrowserWindowImpl::Close() {
    if (closing_) return;
    // With other tabs, only this tab goes.
    if (frameData_->tabs.size() > 1) {
        CloseTab();
        return;
    }
    // The band goes first; destroying the frame then deletes this tab at WM_NCDESTROY.
    ReleaseBand();
    DestroyWindow(frame_);
}

void BrowserWindowImpl::CloseTab() {
    BrowserFrame& frame = *frameData_;
    // Whether this tab was active is read before the band calls, which may select another tab.
    const bool wasActive = frame.active == this;
    // The band may run messages while it is let go, which can reorder frame.tabs.
    ReleaseBand();
    // The band may have let messages run while it went: the tab's place is taken now.
    const auto at = std::find(frame.tabs.begin(), frame.tabs.end(), this);
    // Found again after the band is gone; this index is also removed from the tab row.
    const size_t index = static_cast<size_t>(at - frame.tabs.begin());
    if (at != frame.tabs.end()) frame.tabs.erase(at);
    if (frame.tabRow != nullptr) SendMessageW(frame.tabRow, TCM_DELETEITEM, index, 0);
    // The tab's controls are children of the frame, which stays, so they are destroyed here.
    for (HWND child : {back_, go_, addressLabel_, address_, bandArea_, page_, status_}) {
        if (child) DestroyWindow(child);
    }
    if (wasActive) frame.active = nullptr;
    // Unregistered before deletion, so IsOpen is false for any pointer to this tab that is still
    // held.
    UnregisterWindow(this, frame_);
    // Only the frame reference is used after this, and the frame is not owned by the tab.
    delete this;
    // The last tab takes the frame with it. Otherwise a closed active tab passes the selection to
    // its right-hand neighbour: closing B of A, B, C selects C; closing C of A, B, C selects B.
    if (frame.tabs.empty()) {
        DestroyWindow(frame.window);
        return;
    }
    // Internet Explorer shows the tab to the right of the closed one, or the last.
    if (wasActive) frame.tabs[std::min(index, frame.tabs.size() - 1)]->SelectTab();
}

void BrowserWindowImpl::CloseFrame(BrowserFrame& frame) {
    // A second WM_CLOSE arriving while the bands are let go does nothing.
    if (frame.closing) return;
    frame.closing = true;
    // Each tab's band goes as the tab's would; the tabs themselves go with the frame.
    const std::vector<BrowserWindowImpl*> tabs = frame.tabs;
    // The tab list is copied because the band calls may change it; tabs already closing or gone
    // are skipped.
    for (BrowserWindowImpl* tab : tabs) {
        if (IsOpen(tab) && !tab->closing_) tab->ReleaseBand();
    }
    DestroyWindow(frame.window);
}

void BrowserWindowImpl::ReleaseBand() {
    // Set first, so that calls arriving during teardown (ShowBand, StartNavigation,
    // QueryBrowserService, RequestWindow) are refused.
    closing_ = true;
    // The browser's order of letting a band go.
    if (band_) {
        // ShowDW(FALSE), CloseDW, then SetSite(NULL), each only when the band has the interface.
        ComPtr<IDockingWindow> docking;
        if (SUCCEEDED(band_.As(&docking))) {
            docking->ShowDW(FALSE);
            docking->CloseDW(0);
        }
        ComPtr<IObjectWithSite> withSite;
        if (SUCCEEDED(band_.As(&withSite))) withSite->SetSite(nullptr);
        inputObject_.Reset();
        band_.Reset();
    }
    // Cleared even when no band was loaded.
    bandWindow_ = nullptr;
    // The site and browser object may outlive the tab in the band's hands; detached, they answer
    // as a browser that has gone.
    site_->Detach();
    browser_->Detach();
    document_.Reset();
}

std::vector<ElementView> BrowserWindowImpl::Elements() {
    std::vector<ElementView> views;
    RECT area{};
    GetClientRect(page_, &area);
    const HDC screen = GetDC(page_);
    UniqueMemoryDc dc(CreateCompatibleDC(screen));
    // At least 1 x 1, so an empty page area still gets a bitmap.
    UniqueGdiObject bitmap(
        CreateCompatibleBitmap(screen, std::max<LONG>(area.right, 1), std::max<LONG>(area.bottom, 1)));
    ReleaseDC(page_, screen);
    if (dc && bitmap) {
        const HGDIOBJ old = SelectObject(dc.Get(), bitmap.Get());
        // Rendered into a memory bitmap with no clip: the whole page is laid out and listed
        // without touching the screen.
        Render(dc.Get(), area, nullptr, &views);
        SelectObject(dc.Get(), old);
    }
    // The next real paint rebuilds boxes_ from the screen's own clip.
    InvalidateRect(page_, nullptr, TRUE);
    return views;
}

// Lays the page out in reading order and draws it: boxes for images, tables and frames, text for the
// rest; elements whose style hides them keep their room and are not drawn.
void BrowserWindowImpl::Render(HDC dc, const RECT& area, const RECT* clip, std::vector<ElementView>* views) {
    // The whole area is filled when there is no clip, otherwise just the part being painted.
    FillRect(dc, clip != nullptr ? clip : &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Rebuilt with one box per element, in document order, so Click and LinkAt can use the same
    // index.
    boxes_.clear();
    if (!pageData_) return;
    const HFONT normal = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const LOGFONTW headingFont = HeadingFont();
    const LOGFONTW linkFont = LinkFont();
    UniqueGdiObject heading(CreateFontIndirectW(&headingFont));
    UniqueGdiObject link(CreateFontIndirectW(&linkFont));
    const HGDIOBJ oldFont = SelectObject(dc, normal);
    SetBkMode(dc, TRANSPARENT);
    // The line's width inside the margins, never under 40.
    const int room = std::max<int>(static_cast<int>(area.right) - 2 * kMargin, 40);
    int x = kMargin, y = kMargin, lineHeight = 0;
    auto newLine = [&] {
        // Starts a new line only when something is already on this one, so two blocks in a row
        // leave no empty line.
        if (x > kMargin) {
            y += lineHeight + 6;
            x = kMargin;
            lineHeight = 0;
        }
    };
    const Page& page = *pageData_;
    // Worked out for every element before layout, since inner elements take their box from it.
    std::vector<int> enclosing(page.elements.size());
    for (size_t index = 0; index < page.elements.size(); ++index)
        enclosing[index] = EnclosingBox(page, index);
    // One pass over the page for all inner texts, rather than one per box.
    const std::vector<std::wstring> inner = InnerTexts(page, enclosing);
    boxes_.reserve(page.elements.size());
    // Kept per element, so inner elements can tell whether their box was drawn.
    std::vector<bool> drawn(page.elements.size(), false);
    for (size_t index = 0; index < page.elements.size(); ++index) {
        // A paint lays out no further than the part it paints: what lies below is neither drawn nor
        // clicked.
        if (views == nullptr && clip != nullptr && y > clip->bottom) break;
        // The kind (SizeKindOf) decides whether the element is measured as a box or as text.
        const PageElement& element = *page.elements[index];
        const SizeKind kind = SizeKindOf(element.tag);
        RECT box{};
        // An inner element is not drawn on its own: its text is already in its box's label.
        if (enclosing[index] >= 0) {
            // Drawn inside its table or frame.
            const size_t outer = static_cast<size_t>(enclosing[index]);
            // The enclosing element comes earlier in document order, so its box is already in
            // boxes_.
            box = boxes_[outer];
            // An inner element counts as drawn only when its box was drawn and it is not hidden
            // itself.
            drawn[index] = drawn[outer] && element.visibility != L"hidden";
        } else if (!IsStructure(element.tag)) {
            // A block element gets a line of its own, before and after.
            const bool block = IsBlock(element.tag);
            if (block) newLine();
            SIZE size{};
            HGDIOBJ font = element.tag == L"H1" || element.tag == L"H2" ? heading.Get()
                           : element.tag == L"A"                        ? link.Get()
                                                                        : normal;
            SelectObject(dc, font);
            // A given width is in pixels or a percentage of the line; a given height is in pixels
            // or a percentage of 400.
            if (kind != SizeKind::None) {
                // Measured only for a size the element does not give itself.
                std::optional<int> width = PixelsGiven(element.Attribute(L"width"), room);
                // A height of "50%" gives 200.
                std::optional<int> height = PixelsGiven(element.Attribute(L"height"), 400);
                // The label is measured only when one dimension is missing.
                if (!width || !height) {
                    const std::wstring label = ElementLabel(element, inner[index]);
                    GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &size);
                }
                // A missing width is the label's width plus 12, at most the line; a missing height
                // is the label's height plus 8. For width="50%" on a 600-pixel line, the box is
                // 300 wide.
                size.cx = width.value_or(std::min<int>(size.cx + 12, room));
                size.cy = height.value_or(size.cy + 8);
            } else if (!element.text.empty()) {
                // Plain text gets its measured size, clipped to the width of the line.
                GetTextExtentPoint32W(dc, element.text.c_str(), static_cast<int>(element.text.size()), &size);
                size.cx = std::min<LONG>(size.cx, room);
            }
            // Wraps only when the line already holds something and the box would overflow it; a
            // box wider than the line stays on a line of its own.
            if (x > kMargin && x + size.cx > kMargin + room) newLine();
            box = {x, y, x + size.cx, y + size.cy};
            // A 6-pixel gap follows every box that has a width.
            x += size.cx + (size.cx > 0 ? 6 : 0);
            lineHeight = std::max<int>(lineHeight, size.cy);
            if (block) newLine();
            const bool hidden = element.visibility == L"hidden";
            // A hidden or empty box keeps its room but is not drawn.
            drawn[index] = !hidden && box.right > box.left && box.bottom > box.top;
            // Only what lies in the part being painted is drawn, as a browser paints its page.
            RECT visible{};
            // During a paint, only boxes that meet the clip are drawn.
            if (drawn[index] && (clip == nullptr || IntersectRect(&visible, &box, clip))) {
                if (kind != SizeKind::None) {
                    const bool frame = element.tag == L"IFRAME";
                    const COLORREF fill = element.tag == L"IMG" ? RGB(255, 236, 200)
                                          : frame               ? RGB(220, 236, 255)
                                                                : RGB(232, 244, 224);
                    UniqueGdiObject brush(CreateSolidBrush(fill));
                    FillRect(dc, &box, static_cast<HBRUSH>(brush.Get()));
                    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
                    RECT innerBox = box;
                    InflateRect(&innerBox, -4, -2);
                    const std::wstring label = ElementLabel(element, inner[index]);
                    SetTextColor(dc, RGB(64, 64, 64));
                    DrawTextW(dc, label.c_str(), -1, &innerBox,
                              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
                } else {
                    SetTextColor(dc, element.tag == L"A" ? RGB(0, 0, 204) : RGB(0, 0, 0));
                    DrawTextW(dc, element.text.c_str(), -1, &box,
                              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS);
                }
            }
        }
        // Every element gets a box, structure elements an empty one, so indexes stay aligned with
        // the page.
        boxes_.push_back(box);
        // A screen paint builds no element list.
        if (views == nullptr) continue;
        ElementView view;
        view.tagName = element.tag;
        if (kind != SizeKind::None) {
            const std::wstring* w = element.Attribute(L"width");
            const std::wstring* h = element.Attribute(L"height");
            // Kinds measured as numbers report "0" when the attribute is missing; other sized
            // kinds report "".
            view.width = w ? *w : (kind == SizeKind::Number ? L"0" : L"");
            view.height = h ? *h : (kind == SizeKind::Number ? L"0" : L"");
        }
        view.visibility = element.visibility;
        const std::wstring* src = element.Attribute(L"src");
        const std::wstring* href = element.Attribute(L"href");
        // The address of an image or frame comes first, then a link's href, then the element's
        // text.
        view.text = src ? *src : href ? *href : element.text;
        view.box = box;
        view.drawn = drawn[index];
        views->push_back(std::move(view));
    }
    SelectObject(dc, oldFont);
}

void BrowserWindowImpl::Click(POINT point) {
    if (!pageData_) return;
    // Bounded by both lists, since a clipped paint may have laid out fewer boxes than there are
    // elements.
    for (size_t i = 0; i < boxes_.size() && i < pageData_->elements.size(); ++i) {
        const auto element = pageData_->elements[i];
        const std::wstring* href = element->Attribute(L"href");
        if (element->tag != L"A" || href == nullptr || !PtInRect(&boxes_[i], point)) continue;
        const std::wstring url = ResolveUrl(pageData_->url, *href);
        const std::wstring* target = element->Attribute(L"target");
        // target="_blank" opens a new window, on its own thread when data-thread is "own"; any
        // other link navigates this tab.
        if (target != nullptr && *target == L"_blank") {
            const std::wstring* thread = element->Attribute(L"data-thread");
            OpenPopup({url, thread != nullptr && *thread == texts::kOwnThread, true});
        } else {
            StartNavigation(url);
        }
        return;
    }
}

// The first link whose box contains the point, resolved against the page's address; "" when there
// is none.
std::wstring BrowserWindowImpl::LinkAt(POINT point) const {
    if (!pageData_) return {};
    for (size_t i = 0; i < boxes_.size() && i < pageData_->elements.size(); ++i) {
        const auto& element = pageData_->elements[i];
        const std::wstring* href = element->Attribute(L"href");
        if (element->tag == L"A" && href != nullptr && PtInRect(&boxes_[i], point))
            return ResolveUrl(pageData_->url, *href);
    }
    return {};
}

// The context menu of a link, as Internet Explorer's begins: open it here, in a new tab (7 and later) or in
// a new window.
void BrowserWindowImpl::ShowLinkMenu(POINT screenPoint) {
    // Menu placement uses screen coordinates; LinkAt needs the page's client coordinates.
    POINT point = screenPoint;
    ScreenToClient(page_, &point);
    const std::wstring url = LinkAt(point);
    if (url.empty()) return;
    const HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kCommandOpenLink, texts::kMenuOpenLink);
    if (frameData_->ieVersion >= kFirstTabbedVersion)
        AppendMenuW(menu, MF_STRING, kCommandOpenLinkInNewTab, texts::kMenuOpenLinkInNewTab);
    AppendMenuW(menu, MF_STRING, kCommandOpenLinkInNewWindow, texts::kMenuOpenLinkInNewWindow);
    // TPM_RETURNCMD returns the choice directly, 0 when the menu is dismissed, so no WM_COMMAND
    // arrives.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screenPoint.x,
                                                         screenPoint.y, 0, frame_, nullptr));
    DestroyMenu(menu);
    // Open acts as a click at the same point, so a _blank link still opens a new window.
    if (chosen == kCommandOpenLink) Click(point);
    if (chosen == kCommandOpenLinkInNewTab) OpenLink(url, LinkGesture::MenuNewTab);
    if (chosen == kCommandOpenLinkInNewWindow) OpenLink(url, LinkGesture::MenuNewWindow);
}

LRESULT CALLBACK BrowserWindowImpl::FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The frame pointer comes from CreateFrame through lpCreateParams; messages sent before
    // WM_NCCREATE go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* frame = static_cast<BrowserFrame*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
        frame->window = window;
    }
    auto* frame = reinterpret_cast<BrowserFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (frame == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // The frame window's last message: the tabs and the frame are deleted here, after WM_DESTROY
    // has let their bands go.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // The user data is cleared first, so no message reaching the window later finds the freed
        // frame.
        const std::vector<BrowserWindowImpl*> tabs = frame->tabs;
        frame->tabs.clear();
        frame->active = nullptr;
        for (BrowserWindowImpl* tab : tabs) {
            UnregisterWindow(tab, window);
            delete tab;
        }
        // The observer hears of the frame's end only after its tabs are gone.
        if (frame->observer) frame->observer(window, std::wstring(), false);
        delete frame;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return OnFrameMessage(*frame, message, wParam, lParam);
}

LRESULT BrowserWindowImpl::OnFrameMessage(BrowserFrame& frame, UINT message, WPARAM wParam, LPARAM lParam) {
    // Read before the switch; the handlers below act on the tab that was shown when the message
    // arrived.
    BrowserWindowImpl* active = frame.active;
    switch (message) {
        case WM_SIZE:
            LayoutFrame(frame);
            return 0;
        // WM_CLOSE never goes to DefWindowProcW; CloseFrame, now or once no tab is busy, destroys
        // the window.
        case WM_CLOSE:
            // A band that lets messages run inside its handlers must not see its window go under it.
            if (frame.AnyBusy()) {
                // The last BusyScope to end posts WM_CLOSE again.
                frame.closeRequested = true;
            } else {
                CloseFrame(frame);
            }
            return 0;
        // Reached from every DestroyWindow of the frame, including Close and a failed Open.
        case WM_DESTROY:
            // Destroyed without being closed: the bands are let go all the same.
            for (BrowserWindowImpl* tab : std::vector<BrowserWindowImpl*>(frame.tabs)) {
                // Bands already let go by Close or CloseFrame are skipped.
                if (IsOpen(tab) && !tab->closing_) tab->ReleaseBand();
            }
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // Tab clicks: the tab row's selection index is also the index in frame.tabs.
            if (header->hwndFrom == frame.tabRow && header->code == TCN_SELCHANGE) {
                const LRESULT chosen = SendMessageW(frame.tabRow, TCM_GETCURSEL, 0, 0);
                if (chosen >= 0 && static_cast<size_t>(chosen) < frame.tabs.size())
                    frame.tabs[static_cast<size_t>(chosen)]->SelectTab();
                return 0;
            }
            return DefWindowProcW(frame.window, message, wParam, lParam);
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kCommandClose:
                    // Posted, so the close goes through WM_CLOSE's busy check.
                    PostMessageW(frame.window, WM_CLOSE, 0, 0);
                    return 0;
                case kCommandCloseTab:
                    if (active)
                        PostMessageW(frame.window, kCloseTabMessage, static_cast<WPARAM>(active->id_), 0);
                    return 0;
                case kCommandBack:
                    if (active) active->GoBack();
                    return 0;
                case kCommandGo:
                    if (active) active->StartNavigation(WindowText(active->address_));
                    return 0;
                default:
                    return DefWindowProcW(frame.window, message, wParam, lParam);
            }
        case WM_SETFOCUS:
            if (active && active->page_) SetFocus(active->page_);
            return 0;
        // Loads one pending page of the tab the message names.
        case kLoadMessage:
            if (BrowserWindowImpl* tab = frame.TabOfId(static_cast<int>(wParam))) tab->LoadPending();
            return 0;
        case kNewWindowMessage:
            // The queue is taken whole first, since the windows' events may queue more requests.
            if (BrowserWindowImpl* tab = frame.TabOfId(static_cast<int>(wParam))) {
                std::vector<std::wstring> urls;
                urls.swap(tab->newWindows_);
                // Navigate2's navOpenInNewWindow asks for a window in every version (a tab has flags of
                // its own, navOpenInNewTab, from 7 on), with no flags of a user's.
                for (const std::wstring& url : urls)
                    tab->RequestWindow(PopupRequest{url, false, false}, 0, Placement::Frame);
            }
            return 0;
        case kCloseTabMessage:
            if (BrowserWindowImpl* tab = frame.TabOfId(static_cast<int>(wParam))) {
                // A busy tab closes when its last BusyScope ends.
                if (tab->busy_ > 0) {
                    tab->closeTabRequested_ = true;
                } else {
                    tab->Close();
                }
            }
            return 0;
        case kRunMessage:
            // 0 tells RunInBrowser the action did not run.
            if (active == nullptr) return 0;
            (*reinterpret_cast<const std::function<void(BrowserWindow&)>*>(lParam))(*active);
            // RunInBrowser counts only this 1 as success.
            return 1;
        default:
            return DefWindowProcW(frame.window, message, wParam, lParam);
    }
}

LRESULT CALLBACK BrowserWindowImpl::PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The tab arrives through lpCreateParams from CreateControls.
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<BrowserWindowImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            RECT area{};
            GetClientRect(window, &area);
            if (self) self->Render(dc, area, &paint.rcPaint, nullptr);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            // Render paints the whole background itself, so erasing would only flicker.
            return 1;
        case WM_LBUTTONDOWN: {
            SetFocus(window);
            if (self == nullptr) return 0;
            // Coordinates are signed shorts, since they can be negative.
            const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // Shift+click opens a link in a new window; from Internet Explorer 7 on, Ctrl+click in a
            // background tab.
            const std::wstring url =
                (wParam & (MK_SHIFT | MK_CONTROL)) ? self->LinkAt(point) : std::wstring();
            // Shift+click opens a new window in every version; Ctrl+click in version 6 is an
            // ordinary click.
            if (!url.empty() && (wParam & MK_SHIFT)) {
                self->OpenLink(url, LinkGesture::ShiftClick);
            } else if (!url.empty() && self->frameData_->ieVersion >= kFirstTabbedVersion) {
                self->OpenLink(url, LinkGesture::CtrlClick);
            } else {
                // A plain click, or any click outside a link.
                self->Click(point);
            }
            return 0;
        }
        case WM_MBUTTONDOWN: {
            // A middle click opens a link as the user asked: a new window (6), a background tab (7 on).
            const std::wstring url =
                self ? self->LinkAt({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))})
                     : std::wstring();
            // A middle click outside a link does nothing.
            if (!url.empty()) self->OpenLink(url, LinkGesture::MiddleClick);
            return 0;
        }
        case WM_CONTEXTMENU:
            if (self)
                self->ShowLinkMenu({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return 0;
        // The tab pointer is cleared, so later messages do nothing with the tab.
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace velmora::browser
