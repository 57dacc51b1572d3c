#pragma once
// One browser window: the "IEFrame" frame with its band, browser object, document and page view.
#include "shared/win32/WinInclude.h"

#include <shobjidl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BandSite.h"
#include "BrowserHost.h"
#include "NewWindowPlacement.h"
#include "Page.h"
#include "WebBrowserObject.h"

namespace velmora::browser {

class BrowserWindowImpl;

// One "IEFrame" window and its tabs: one for Internet Explorer 6, any number from 7 on, with their tab row.
// Each tab is a BrowserWindowImpl with its own browser object, band, page and controls, all children of
// the frame; only the active tab's are shown.
struct BrowserFrame {
    HWND window = nullptr;
    HWND tabRow = nullptr;  // Internet Explorer 7 and later
    int ieVersion = 6;
    std::wstring customTitle;  // the user's "Window Title", read when the frame opened
    std::function<void(HWND frame, const std::wstring& url, bool opened)> observer;
    std::vector<BrowserWindowImpl*> tabs;
    BrowserWindowImpl* active = nullptr;
    bool closing = false;
    bool closeRequested = false;  // a close that waits until no tab is calling its band

    bool AnyBusy() const;
    BrowserWindowImpl* TabOfId(int id) const;
};

class BrowserWindowImpl final : public BrowserWindow, private BrowserPort, private SitePort {
  public:
    // Creates the frame with one tab and its band; starts the navigation to url unless it is empty. Null on
    // failure.
    static BrowserWindowImpl* Open(const HostOptions& options, const std::wstring& url);
    // Adds a tab to the frame, in front or behind the shown one; null on failure.
    static BrowserWindowImpl* OpenTab(BrowserFrame& frame, const HostOptions& options,
                                      const std::wstring& url, bool foreground);
    // The shown tab of this thread's frame, or null when it is not an open browser window of this thread.
    static BrowserWindowImpl* OfFrame(HWND frame);
    // Whether this tab is still open on this thread.
    static bool IsOpen(const BrowserWindowImpl* window);

    HWND Frame() const override { return frame_; }
    int TabCount() const override { return static_cast<int>(frameData_->tabs.size()); }
    BrowserWindow* TabAt(int index) const override;
    int TabIndex() const override;
    bool IsActiveTab() const override { return frameData_->active == this; }
    void SelectTab() override;
    bool OpenLink(const std::wstring& url, LinkGesture gesture) override;
    HWND BandArea() const override { return bandArea_; }
    HWND PageArea() const override { return page_; }
    HWND AddressLine() const override { return address_; }
    HWND StatusBar() const override { return status_; }
    ComPtr<IUnknown> Band() const override { return band_; }
    HRESULT BandResult() const override { return bandResult_; }
    HWND BandWindow() const override { return bandWindow_; }
    bool BandHasFocus() const override { return bandFocus_; }
    BandTimings BandLoadTimings() const override { return timings_; }
    double DocumentCompleteMs() const override { return documentCompleteMs_; }
    ComPtr<IWebBrowser2> Browser() const override;
    void Navigate(const std::wstring& url) override { StartNavigation(url); }
    bool NavigateAndWait(const std::wstring& url, DWORD timeoutMs) override;
    int DocumentsCompleted() const override { return completed_; }
    std::wstring LocationUrl() const override { return pageData_ ? pageData_->url : std::wstring(); }
    std::wstring StatusText() const override { return statusText_; }
    std::wstring Title() const override { return pageData_ ? pageData_->title : std::wstring(); }
    std::vector<ElementView> Elements() override;
    ComPtr<IDispatch> Document() const override { return document_; }
    bool OpenNewWindow(const std::wstring& url, DWORD flags) override;
    void Close() override;

    // Offers a key message to the band and to the browser's own keys; true when it was taken.
    bool TranslateKey(MSG& message);
    // Settled navigations: completed, cancelled or handed to a script.
    int Settled() const { return settled_; }

  private:
    friend struct BrowserFrame;

    // While the band is being called, a request to close the window waits until the call is over.
    class BusyScope {
      public:
        explicit BusyScope(BrowserWindowImpl& window) : window_(window) { ++window_.busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        ~BusyScope();

      private:
        BrowserWindowImpl& window_;
    };

    BrowserWindowImpl(const HostOptions& options, BrowserFrame& frame);
    ~BrowserWindowImpl();

    static BrowserFrame* CreateFrame(const HostOptions& options);
    static HMENU CreateMainMenu(int ieVersion);
    bool CreateControls(bool shown);
    void LoadBand();
    void ReleaseBand();
    void ShowBand(bool show);
    void ShowControls(bool show);
    // Closes this tab alone: its band goes, the frame and its other tabs stay.
    void CloseTab();
    // The frame's caption and this tab's text in the tab row, from the page's title.
    void ShowTitle();
    void Layout();
    void LoadPending();
    // A page's window (a script's, or a link with a target), announced and placed as this version does.
    void OpenPopup(const PopupRequest& popup);
    bool RequestWindow(const PopupRequest& popup, DWORD flags, Placement placement);
    // Lays the page out and draws what lies in clip (everything when null); views, when given, gets every
    // element as laid out.
    void Render(HDC dc, const RECT& area, const RECT* clip, std::vector<ElementView>* views);
    void Click(POINT point);
    // The link's address under point in the page area, empty when there is none.
    std::wstring LinkAt(POINT point) const;
    void ShowLinkMenu(POINT screenPoint);
    std::wstring ReadPageSource(const std::wstring& url, bool& found) const;

    // BrowserPort
    void StartNavigation(const std::wstring& url) override;
    void StartNewWindow(const std::wstring& url) override;
    ComPtr<IDispatch> CurrentDocument() override { return document_; }
    std::wstring CurrentUrl() override { return LocationUrl(); }
    std::wstring CurrentTitle() override { return Title(); }
    std::wstring CurrentStatus() override { return statusText_; }
    void ShowStatus(const std::wstring& text) override;
    HWND FrameWindow() override { return frame_; }
    void GoBack() override;
    void Quit() override;

    // SitePort
    HWND SiteWindow() override { return bandArea_; }
    void BandFocusChanged(IUnknown* band, bool focused) override;
    HRESULT QueryBrowserService(REFGUID service, REFIID iid, void** object) override;

    static LRESULT CALLBACK FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT OnFrameMessage(BrowserFrame& frame, UINT message, WPARAM wParam, LPARAM lParam);
    // Closes every tab and the frame, as closing the browser window does.
    static void CloseFrame(BrowserFrame& frame);
    static void LayoutFrame(BrowserFrame& frame);

    HostOptions options_;
    BrowserFrame* frameData_;
    int id_;  // this tab's number in the frame's private messages
    HWND frame_ = nullptr;
    HWND bandArea_ = nullptr;
    HWND back_ = nullptr;
    HWND go_ = nullptr;
    HWND addressLabel_ = nullptr;
    HWND address_ = nullptr;
    HWND page_ = nullptr;
    HWND status_ = nullptr;
    int bandHeight_ = 0;

    ComPtr<WebBrowserObject> browser_;
    ComPtr<BandSite> site_;
    ComPtr<IUnknown> band_;
    ComPtr<IInputObject> inputObject_;
    HRESULT bandResult_ = S_FALSE;
    std::wstring bandNote_;  // why there is no band, for the status bar
    BandTimings timings_;
    double documentCompleteMs_ = 0;
    HWND bandWindow_ = nullptr;
    bool bandFocus_ = false;
    bool closing_ = false;
    int busy_ = 0;
    bool closeTabRequested_ = false;

    std::shared_ptr<Page> pageData_;
    ComPtr<IDispatch> document_;
    std::vector<std::wstring> history_;
    std::vector<std::wstring> pending_;
    std::vector<std::wstring> newWindows_;
    bool goingBack_ = false;
    std::wstring statusText_;
    int completed_ = 0;
    int settled_ = 0;
    std::vector<RECT> boxes_;  // of the last layout, by element
};

}  // namespace velmora::browser
