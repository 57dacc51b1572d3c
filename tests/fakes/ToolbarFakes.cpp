/*
 * In-memory versions of the toolbar's ports: a browser process, a browser whose document,
 * collection and element views all read one shared record, an engine link whose controllers and
 * popups log every call into FakeEngineLink, a view, an edit field and band parts that record what
 * they are asked. Failures are raised as AutomationError when a test sets the corresponding flag.
 * The fixture helpers seed and read the store under schema::kStoreRoot by the schema's key and
 * row-value names.
 */
#include "fakes/ToolbarFakes.h"

#include <algorithm>

#include "shared/AutomationError.h"
#include "shared/Schema.h"

namespace velmora::fakes {
namespace {

AutomationError ObjectDoesNotSupport() {
    return AutomationError(438, "", "Object doesn't support this property or method");
}

// The element is marked read even when the read then fails; a value left as monostate raises error
// 438.
toolbar::DomValue Read(FakeElement& element, const toolbar::DomValue& value) {
    element.read = true;
    if (std::holds_alternative<std::monostate>(value)) throw ObjectDoesNotSupport();
    return value;
}

// Another view of a store that someone else owns.
class StoreView : public RegistryStore {
  public:
    explicit StoreView(RegistryStore& store) : store_(store) {}
    using RegistryStore::CreateKey;
    using RegistryStore::OpenKey;
    std::unique_ptr<RegistryKey> OpenKey(RootKey root, const std::string& path, KeyAccess access,
                                         StoreStatus& status) override {
        return store_.OpenKey(root, path, access, status);
    }
    std::unique_ptr<RegistryKey> CreateKey(RootKey root, const std::string& path, const std::string& keyClass,
                                           StoreStatus& status) override {
        return store_.CreateKey(root, path, keyClass, status);
    }
    bool DeleteKey(RootKey root, const std::string& path) override { return store_.DeleteKey(root, path); }

  private:
    RegistryStore& store_;
};

class FakeDocumentElement : public toolbar::DocumentElement {
  public:
    // Holds a reference into Shared::elements, which stays valid only while that vector is not
    // resized.
    explicit FakeDocumentElement(FakeElement& element) : element_(element) {}
    std::string TagName() override { return element_.tag; }
    toolbar::DomValue Height() override { return Read(element_, element_.height); }
    toolbar::DomValue Width() override { return Read(element_, element_.width); }
    void SetStyleVisibility(const std::string& text) override { element_.visibility = text; }
    void SetWidth(int32_t width) override {
        element_.widthSet = true;
        element_.widthWritten = width;
        // Width is updated too, so a later Width read returns the written number as a double.
        element_.width = static_cast<double>(width);
    }

  private:
    FakeElement& element_;
};

class FakeCollection : public toolbar::ElementCollection {
  public:
    explicit FakeCollection(std::shared_ptr<FakeBrowser::Shared> shared) : shared_(std::move(shared)) {}
    int32_t Length() override { return static_cast<int32_t>(shared_->elements.size()); }
    std::unique_ptr<toolbar::DocumentElement> Item(int32_t index) override {
        // at() throws std::out_of_range for an index outside the elements.
        return std::make_unique<FakeDocumentElement>(shared_->elements.at(index));
    }

  private:
    std::shared_ptr<FakeBrowser::Shared> shared_;
};

class FakeDocument : public toolbar::Document {
  public:
    explicit FakeDocument(std::shared_ptr<FakeBrowser::Shared> shared) : shared_(std::move(shared)) {}
    std::unique_ptr<toolbar::ElementCollection> All() override {
        // Each call builds a fresh collection over the same shared record, so elements added later
        // are seen.
        return std::make_unique<FakeCollection>(shared_);
    }

  private:
    std::shared_ptr<FakeBrowser::Shared> shared_;
};

class FakePopup : public toolbar::EnginePopup {
  public:
    // livePopups counts popups alive at once, letting tests check that each one is destroyed.
    explicit FakePopup(FakeEngineLink& link) : link_(link) { ++link_.livePopups; }
    ~FakePopup() override { --link_.livePopups; }
    int32_t CurrentStatus() override {
        Call("CurrentStatus");
        return link_.status;
    }
    void StartKiller() override {
        Call("StartKiller");
        // The status moves StartKiller to 1 and StopKiller to 2; PauseKiller moves it to 3 only
        // from 1.
        link_.status = 1;
    }
    void StopKiller() override {
        Call("StopKiller");
        link_.status = 2;
    }
    void PauseKiller() override {
        Call("PauseKiller");
        if (link_.status == 1) link_.status = 3;
    }
    bool BlockNewWindow3(const std::string& URL, int32_t dwFlags) override {
        Call("BlockNewWindow3");
        // Call has just appended this call's entry, so back() is the entry the address and flags
        // belong to.
        link_.calls.back().url = URL;
        link_.calls.back().flags = dwFlags;
        return link_.blocks;
    }

    void RecordLastURL(const std::string& url) override {
        Call("RecordLastURL");
        link_.recorded.push_back(url);
    }
    void AllowOnce(const std::string& URL) override {
        Call("AllowOnce");
        link_.calls.back().url = URL;
    }
    std::string AllowSite(const std::string& URL) override {
        Call("AllowSite");
        link_.calls.back().url = URL;
        // The error is thrown after the call is logged, so a failing AllowSite still appears in
        // calls.
        if (!link_.allowSiteError.empty()) throw AutomationError(5, "Ospry", link_.allowSiteError);
        return link_.allowSiteEntry;
    }

  private:
    void Call(const std::string& name) {
        // With failCalls set, the call throws before it is logged or changes the status, leaving
        // no trace.
        if (link_.failCalls) throw AutomationError(-2147023170, "", "The remote procedure call failed.");
        link_.calls.push_back({name});
    }
    FakeEngineLink& link_;
};

class FakeController : public toolbar::EngineController {
  public:
    explicit FakeController(FakeEngineLink& link) : link_(link) { ++link_.liveControllers; }
    ~FakeController() override { --link_.liveControllers; }
    std::unique_ptr<toolbar::EnginePopup> PopupInstance(int32_t hwnd, int32_t memLoc,
                                                        int32_t& type) override {
        // The type is logged as passed in and left unchanged.
        link_.calls.push_back({"PopupInstance", hwnd, memLoc, type});
        return std::make_unique<FakePopup>(link_);
    }
    void Release(int32_t hwnd, int32_t memLoc, int32_t& type) override {
        link_.calls.push_back({"Release", hwnd, memLoc, type, {}, 0});
    }

  private:
    FakeEngineLink& link_;
};

}  // namespace

toolbar::ProtectedModeAnswer FakeBrowserProcess::IsProtectedModeProcess() {
    // The question is counted before a possible throw, so failing calls count too.
    ++questions;
    if (fails) throw AutomationError(kInvalidProcedureCall, "ieframe");
    return answer;
}

std::unique_ptr<RegistryStore> FakeBrowserProcess::WriteableUserStore() {
    if (fails) throw AutomationError(kInvalidProcedureCall, "ieframe");
    // Without givesWriteable the answer is a null store rather than an error.
    if (!givesWriteable) return nullptr;
    return std::make_unique<StoreView>(lowStore);
}

void FakeBrowser::SetStatusText(const std::string& text) {
    // With failStatus set, the text is not recorded.
    if (shared_->failStatus) throw AutomationError(-2147467263, "", "Not implemented");
    shared_->statusTexts.push_back(text);
}

std::unique_ptr<toolbar::Document> FakeBrowser::CurrentDocument() {
    if (!shared_->documentReady)
        throw AutomationError(91, "", "Object variable or With block variable not set");
    return std::make_unique<FakeDocument>(shared_);
}

std::unique_ptr<toolbar::EngineController> FakeEngineLink::Create() {
    // With notRegistered set, no controller is built, so liveControllers stays as it was.
    if (notRegistered) throw AutomationError(429, "", "ActiveX component can't create object");
    return std::make_unique<FakeController>(*this);
}

std::vector<std::string> FakeEngineLink::Names() const {
    std::vector<std::string> names;
    for (const EngineCall& call : calls) names.push_back(call.name);
    return names;
}

void FakeToolbarView::StartPauseTimer(int32_t milliseconds) {
    timerRunning = true;
    timerInterval = milliseconds;
    ++timerStarts;
}

void FakeToolbarView::InsertHistory(int32_t index, const std::string& text) {
    // A combo box holds a text up to its first NUL, as every list control does.
    history.insert(history.begin() + index, text.substr(0, text.find('\0')));
}

void FakeEditField::GetSelection(int32_t& start, int32_t& end) {
    start = selStart;
    end = selEnd;
}

void FakeEditField::SetSelection(int32_t start, int32_t end) {
    const int32_t length = static_cast<int32_t>(text.size());
    // Each end is clamped on its own into the text: for "hello", SetSelection(-1, 9) gives 0 and
    // 5, and a start past the end stays past it.
    selStart = std::clamp(start, 0, length);
    selEnd = std::clamp(end, 0, length);
}

uint64_t FakeBandParts::SiteWindow() {
    Step("SiteWindow");
    return siteWindow;
}

uint64_t FakeBandParts::AdoptWindow(uint64_t parent) {
    // The window number is written in decimal: parent 0x5000 is recorded as "AdoptWindow 20480".
    Step("AdoptWindow " + std::to_string(parent));
    return bandWindow;
}

void FakeBandParts::ShowWindow(uint64_t window, bool show) {
    Step(std::string(show ? "Show " : "Hide ") + std::to_string(window));
}

void FakeBandParts::Step(const std::string& name) {
    // The step is recorded before it may throw, so a failing step still shows in steps.
    steps.push_back(name);
    if (std::find(failing.begin(), failing.end(), name) != failing.end()) {
        throw AutomationError(5, "", "Invalid procedure call or argument");
    }
}

void ToolbarFixture::AttachBrowser() {
    // The browser shares the fixture's record, so its texts and navigations stay readable here
    // after the toolbar lets it go.
    toolbar.SetInternetExplorer(std::make_unique<FakeBrowser>(browser));
}

void ToolbarFixture::SetText(const std::string& key, const std::string& name, const std::string& text) {
    store.SetText(schema::kStoreRoot, key, name, text);
}

std::optional<std::string> ToolbarFixture::Text(const std::string& key, const std::string& name) const {
    return store.Text(schema::kStoreRoot, key, name);
}

void ToolbarFixture::SetSetting(const std::string& name, const std::string& text) {
    SetText(std::string(schema::kSettingsKey), name, text);
}

std::optional<std::string> ToolbarFixture::Setting(const std::string& name) const {
    return Text(std::string(schema::kSettingsKey), name);
}

void ToolbarFixture::AddSearchEngine(int32_t n, const std::string& name, const std::string& url, bool use) {
    const std::string key(schema::kSearchKey);
    SetText(key, schema::RowValueName(n, "Name"), name);
    SetText(key, schema::RowValueName(n, "URL"), url);
    // Use is written as the text "True" or "False".
    SetText(key, schema::RowValueName(n, "Use"), use ? "True" : "False");
}

void ToolbarFixture::AddBanner(int32_t n, const std::string& width, const std::string& height,
                               const std::string& use) {
    const std::string key(schema::kBannersKey);
    SetText(key, schema::RowValueName(n, "Width"), width);
    SetText(key, schema::RowValueName(n, "Height"), height);
    // Use is stored as given, so tests can write texts other than "True" and "False".
    SetText(key, schema::RowValueName(n, "Use"), use);
}

}  // namespace velmora::fakes
