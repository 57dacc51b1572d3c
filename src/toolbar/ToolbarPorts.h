#pragma once
// Ports of the browser toolbar: the browser and its document, the engine, the toolbar window's controls,
// the search box's edit field and the band's window and site. Every call may throw AutomationError.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/ConfigManagerLink.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/RegistryStore.h"

namespace velmora::toolbar {

// A property of a document element as the document gives it: nothing, a number or text.
using DomValue = std::variant<std::monostate, double, std::string>;

class DocumentElement {
  public:
    virtual ~DocumentElement() = default;
    virtual std::string TagName() = 0;
    virtual DomValue Height() = 0;
    virtual DomValue Width() = 0;
    // style.visibility = text
    virtual void SetStyleVisibility(const std::string& text) = 0;
    virtual void SetWidth(int32_t width) = 0;
};

// The collection "all" of a document.
class ElementCollection {
  public:
    virtual ~ElementCollection() = default;
    virtual int32_t Length() = 0;
    virtual std::unique_ptr<DocumentElement> Item(int32_t index) = 0;
};

class Document {
  public:
    virtual ~Document() = default;
    virtual std::unique_ptr<ElementCollection> All() = 0;
};

// The browser object of the window that hosts the band. Destroying it ends its event connection.
class Browser {
  public:
    virtual ~Browser() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    // Navigates to the URL alone: no flags, target frame, post data or headers.
    virtual void Navigate2(const std::string& url) = 0;
    // Opens the URL in a new browser window (Navigate2 with navOpenInNewWindow).
    virtual void OpenInNewWindow(const std::string& url) = 0;
    virtual std::unique_ptr<Document> CurrentDocument() = 0;
};

// The engine's shared killer as one toolbar call sees it.
class EnginePopup {
  public:
    virtual ~EnginePopup() = default;
    virtual int32_t CurrentStatus() = 0;
    virtual void StartKiller() = 0;
    virtual void StopKiller() = 0;
    virtual void PauseKiller() = 0;
    // True: the engine blocks the window about to open at URL (it has logged and reported it). dwFlags are
    // the browser's own (NewWindow3's), for the engine to judge who asked for the window.
    virtual bool BlockNewWindow3(const std::string& URL, int32_t dwFlags) = 0;
    // Has the engine write the address into "Last_URL" for a toolbar that may not write the store.
    virtual void RecordLastURL(const std::string& url) = 0;
    // Grants the address one window that neither the toolbar nor the watcher closes, for a short while.
    virtual void AllowOnce(const std::string& URL) = 0;
    // Adds the address's site to the exclusion list unless an entry covers it; the entry added or that one.
    virtual std::string AllowSite(const std::string& URL) = 0;
};

// One late-bound "Ospry.PopupController"; dropped on destruction.
class EngineController {
  public:
    virtual ~EngineController() = default;
    virtual std::unique_ptr<EnginePopup> PopupInstance(int32_t lngHwnd, int32_t lngMemLoc,
                                                       int32_t& nType) = 0;
    virtual void Release(int32_t lngHwnd, int32_t lngObjectPtr, int32_t& nType) = 0;
};

// Port: creates the engine's controller by its ProgID (starting the engine when needed).
class EngineLink {
  public:
    virtual ~EngineLink() = default;
    virtual std::unique_ptr<EngineController> Create() = 0;
};

// What Internet Explorer says of the process it runs the toolbar in.
enum class ProtectedModeAnswer {
    Protected,  // Protected Mode: the browser redirects a toolbar's writes under the user's key
    NotProtected,
    Unknown,  // the browser cannot say (no such function before IE 7, or it failed): not protected
};

// Port: the browser's own view of its process.
class BrowserProcess {
  public:
    virtual ~BrowserProcess() = default;
    virtual ProtectedModeAnswer IsProtectedModeProcess() = 0;
    // The store rooted at the part of the user's registry that a Protected Mode browser may write
    // (its root stands for RootKey::CurrentUser); null when the browser gives none.
    virtual std::unique_ptr<RegistryStore> WriteableUserStore() = 0;
};

// The controls of the toolbar window that the core drives.
class ToolbarView {
  public:
    virtual ~ToolbarView() = default;
    virtual void SetPauseEnabled(bool enabled) = 0;
    virtual void SetPauseTooltip(const std::string& text) = 0;
    virtual void SetSearchTooltip(const std::string& text) = 0;
    // Restarts the one-shot pause display timer.
    virtual void StartPauseTimer(int32_t milliseconds) = 0;
    virtual void StopPauseTimer() = 0;
    // The number of windows blocked on this page; none shown for 0.
    virtual void ShowBlockedCount(int32_t count) = 0;

    // The search box: its text and the list part holding the history.
    virtual std::string SearchText() = 0;
    virtual int32_t HistoryCount() = 0;
    virtual std::string HistoryItem(int32_t index) = 0;
    virtual void InsertHistory(int32_t index, const std::string& text) = 0;
    virtual void RemoveHistory(int32_t index) = 0;
    // The list entry picked by the user, -1 when the text was typed.
    virtual int32_t HistorySelection() = 0;
};

// A key message the browser offers the band.
struct KeyMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// The search box's edit field, the window a key message is meant for.
class EditField {
  public:
    virtual ~EditField() = default;
    // Selection start and end, as byte offsets into Text() (UTF-8), on character boundaries.
    virtual void GetSelection(int32_t& start, int32_t& end) = 0;
    virtual std::string Text() = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetSelection(int32_t start, int32_t end) = 0;
    // Lets the field's own window procedure handle the message.
    virtual void CallWindowProcedure(const KeyMessage& message) = 0;
};

// What the band needs of its toolbar window and of its site.
class BandParts {
  public:
    virtual ~BandParts() = default;
    // Loading runs the toolbar window's start-up, unloading its shut-down; both do nothing when the
    // window is already in that state.
    virtual void LoadWindow() = 0;
    virtual void UnloadWindow() = 0;
    // Gives the window the browser that the site's services offer; throws when there is none.
    virtual void AttachBrowserFromSite() = 0;
    virtual void DetachBrowser() = 0;
    virtual void TrackFocus() = 0;
    virtual void UntrackFocus() = 0;
    virtual void InstallMenuMarks() = 0;
    virtual void RemoveMenuMarks() = 0;
    // The site's window; throws when the site has none.
    virtual uint64_t SiteWindow() = 0;
    // Makes the toolbar window a clipped child of parent; returns the toolbar window's handle.
    virtual uint64_t AdoptWindow(uint64_t parent) = 0;
    virtual void ShowWindow(uint64_t window, bool show) = 0;
    // Tells the input-object site that the band gained or lost the focus.
    virtual void ReportFocus(bool focused) = 0;
};

}  // namespace velmora::toolbar
