#pragma once
// The browser port over the host's IWebBrowser2: status text, Navigate2 with the URL alone, and the
// document read by automation (IDispatch by member name), as a script reads it. While this object lives
// it is connected to the browser's DWebBrowserEvents2 and hands BeforeNavigate2, DocumentComplete and
// NewWindow3 on.
#include "shared/win32/WinInclude.h"

#include <exdisp.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>

#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar::shell {

class BrowserEventSink;

// A failed call into the browser or the engine, raised as the automation error the core handles.
[[noreturn]] void FailAutomation(HRESULT hr);

struct BrowserEvents {
    // topLevel: the navigation is the window's own page, not one of its frames.
    std::function<void(const std::string& url, bool topLevel)> beforeNavigate2;
    std::function<void()> documentComplete;
    // A window about to open at url; cancel is the event's Cancel, as it stands and as it is to be.
    std::function<void(const std::string& url, int32_t flags, bool& cancel)> newWindow3;
    // The receiver's object, held during each event so that it outlives what the event sets off. Not
    // counted in between: the connection ends before the receiver does.
    IUnknown* keepAlive = nullptr;
};

class ComBrowser final : public Browser {
  public:
    // Connects to the browser's events; without a connection point the browser still serves calls.
    ComBrowser(Microsoft::WRL::ComPtr<IWebBrowser2> browser, BrowserEvents events);
    ~ComBrowser() override;  // disconnects before the browser is let go
    ComBrowser(const ComBrowser&) = delete;
    ComBrowser& operator=(const ComBrowser&) = delete;

    void SetStatusText(const std::string& text) override;
    void Navigate2(const std::string& url) override;
    void OpenInNewWindow(const std::string& url) override;
    std::unique_ptr<Document> CurrentDocument() override;

    bool Connected() const { return cookie_ != 0; }

  private:
    Microsoft::WRL::ComPtr<IWebBrowser2> browser_;
    Microsoft::WRL::ComPtr<IConnectionPoint> point_;
    BrowserEventSink* sink_ = nullptr;
    DWORD cookie_ = 0;
};

}  // namespace velmora::toolbar::shell
