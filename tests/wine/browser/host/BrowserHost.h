#pragma once
// The demonstration browser: a stand-in for Internet Explorer that hosts a desk band. Each browser window
// is a top-level "IEFrame" window with a band area, an address line, a page area and a status bar. It
// creates the band by ProgID, sites it, fires the browser's events to it through a connection point and
// routes keys to it while it has the focus. Pages come from a folder of small sample pages.
//
// Every browser window belongs to the thread that opened it, as in Internet Explorer: call a window's
// members on its own thread, or from any thread through RunInBrowser.
#include "shared/win32/WinInclude.h"

#include <exdisp.h>
#include <oaidl.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora::browser {

using Microsoft::WRL::ComPtr;

struct HostOptions {
    // The Internet Explorer this browser stands in for: 6 (every window a frame of its own with one toolbar,
    // captions ending in "Microsoft Internet Explorer"), or 7 to 11 (tabs under one frame, one toolbar
    // instance per tab, a page's ordinary window as a new tab; see NewWindowPlacement.h).
    int ieVersion = 6;
    // The band created in every window; empty: no band.
    std::wstring bandProgId = L"Velmora.Bar";
    // The sample pages; empty: the "pages" folder beside the running program.
    std::wstring pagesFolder;
    // False: the band's site answers no browser service (QueryService fails), as a host without one.
    bool siteOffersBrowser = true;
    // Where a window opens; the size is the whole frame.
    int left = 40, top = 40, width = 820, height = 600;
    // Told of every window opened with these options, the popups its pages open included, on that window's
    // thread: once its frame exists (before the band loads), with the address it opens on ("" for none),
    // and once it is gone.
    std::function<void(HWND frame, const std::wstring& url, bool opened)> frameObserver;
    // False: a browser that announces new windows through NewWindow2 only, as before NewWindow3 existed.
    bool fireNewWindow3 = true;
    // Told of every window a page asks for (a script's window.open or a link to a new window), on the
    // asking window's thread, after NewWindow2 and NewWindow3: created is false when a sink cancelled it.
    std::function<void(const std::wstring& url, bool created)> popupObserver;
};

// How long loading the band took, in milliseconds (for benchmarks).
struct BandTimings {
    double create = 0;   // CLSIDFromProgID and CoCreateInstance
    double setSite = 0;  // IObjectWithSite::SetSite
    double show = 0;     // GetBandInfo, GetWindow and ShowDW(TRUE)
};

// One element of the page as the browser shows it.
struct ElementView {
    std::wstring tagName;        // upper case, as the document answers it
    std::wstring width, height;  // the current values as text ("" when absent)
    std::wstring visibility;     // style.visibility ("" unless set)
    std::wstring text;           // text content, or the address of a link, image or frame
    RECT box{};                  // where it is laid out in the page area
    bool drawn = false;          // painted by the last paint of the page area
};

class BrowserWindow {
  public:
    virtual ~BrowserWindow() = default;

    virtual HWND Frame() const = 0;
    virtual HWND BandArea() const = 0;
    virtual HWND PageArea() const = 0;
    virtual HWND AddressLine() const = 0;
    virtual HWND StatusBar() const = 0;

    // The band object (its IUnknown) while it is loaded; null when none was asked for or it failed.
    virtual ComPtr<IUnknown> Band() const = 0;
    // S_OK when the band was loaded, else the failure of its creation (S_FALSE: no band asked for).
    virtual HRESULT BandResult() const = 0;
    // The band's window as the band gave it (IOleWindow::GetWindow), or null.
    virtual HWND BandWindow() const = 0;
    // The last focus change the band reported through IInputObjectSite::OnFocusChangeIS.
    virtual bool BandHasFocus() const = 0;
    virtual BandTimings BandLoadTimings() const = 0;
    // How long the last top-level DocumentComplete took to deliver, the band's handling (its banner scan)
    // included, in milliseconds (for benchmarks).
    virtual double DocumentCompleteMs() const = 0;
    // The browser's automation object, as the band gets it from the site.
    virtual ComPtr<IWebBrowser2> Browser() const = 0;

    // Starts a navigation as IWebBrowser2::Navigate2 does (URL only): BeforeNavigate2 at once, the page
    // and its events later from the message loop. A page name without a scheme is taken from the demo site.
    virtual void Navigate(const std::wstring& url) = 0;
    // Navigates and lets messages run until the document is complete; false when it is not within timeoutMs.
    virtual bool NavigateAndWait(const std::wstring& url, DWORD timeoutMs = 5000) = 0;
    // Counts the documents completed in this window (top-level only).
    virtual int DocumentsCompleted() const = 0;
    virtual std::wstring LocationUrl() const = 0;
    virtual std::wstring StatusText() const = 0;
    virtual std::wstring Title() const = 0;

    // The elements of the current document in document order, laid out and painted afresh.
    virtual std::vector<ElementView> Elements() = 0;
    // The current document by automation (IDispatch), null before the first page.
    virtual ComPtr<IDispatch> Document() const = 0;

    // Asks for a new window at url as the browser does for a page or for the user: NewWindow2, then
    // NewWindow3 with these NWMF flags (NWMF_USERREQUESTED for "Open in New Window", for example); the
    // window is created unless a sink cancelled it. True when it was created.
    virtual bool OpenNewWindow(const std::wstring& url, DWORD flags) = 0;

    // Closes the window as the browser does: ShowDW(FALSE), CloseDW, SetSite(NULL), release, destroy. With
    // tabs this is the tab (its band alone goes); the frame goes with its last tab.
    virtual void Close() = 0;

    // The tabs of this window's frame, in the order of the tab row (one for Internet Explorer 6), and this
    // one's place among them. Call them on the frame's thread.
    virtual int TabCount() const = 0;
    virtual BrowserWindow* TabAt(int index) const = 0;
    virtual int TabIndex() const = 0;
    // The tab the frame shows; a background tab is not.
    virtual bool IsActiveTab() const = 0;
    // Switches the frame to this tab as a click on it does: the shown tab's band gets ShowDW(FALSE), this
    // one's ShowDW(TRUE).
    virtual void SelectTab() = 0;
    // The user's ways of opening a link of the page in a new window or tab, as this browser's version does
    // them (NewWindowPlacement.h): a Ctrl+click, a middle click, a Shift+click, the link menu's "Open in New
    // Tab" and "Open in New Window". True when a window or tab was created.
    enum class LinkGesture { CtrlClick, MiddleClick, ShiftClick, MenuNewTab, MenuNewWindow };
    virtual bool OpenLink(const std::wstring& url, LinkGesture gesture) = 0;
};

// Opens a browser window on the calling thread (which must be CoInitialize'd as an apartment and pump
// messages), loads its band and navigates to url (none when empty), waiting for the document. The window
// owns itself: the pointer is valid until the window is closed.
BrowserWindow* OpenBrowser(const HostOptions& options, const std::wstring& url);

// Opens a browser window on a new thread of its own (an apartment with its own message loop, ended when
// its last window closes) and returns its frame once the first page is complete; null on failure.
HWND OpenBrowserOnThread(const HostOptions& options, const std::wstring& url);

// Runs action with the browser window of this frame on that window's thread and waits for it; false when
// the frame is not an open browser window.
bool RunInBrowser(HWND frame, const std::function<void(BrowserWindow&)>& action);

// The frames of every open browser window of the process, in the order they were opened; a frame with
// several tabs is one.
std::vector<HWND> BrowserFrames();

// Asks every browser window to close (WM_CLOSE, as the engine does) and waits for the browser threads to
// end; false when something is still open after timeoutMs.
bool CloseAllBrowsers(DWORD timeoutMs = 10000);

// The browser's message loop for one message: keys go to the band's TranslateAcceleratorIO while the
// band has the focus, then the browser's own keys, then TranslateMessage/DispatchMessage.
void DispatchBrowserMessage(MSG& message);
// Lets this thread's messages run (through DispatchBrowserMessage) until done() or the time is up;
// returns whether done() did.
bool PumpBrowserUntil(const std::function<bool()>& done, DWORD timeoutMs);
void PumpBrowserFor(DWORD ms);
// Runs the loop until WM_QUIT; returns its exit code.
int RunBrowserLoop();

}  // namespace velmora::browser
