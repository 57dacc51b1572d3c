/*
 * Gives the behaviour of the engine's in-memory ports that needs more than a field. The message
 * pump drains queued callbacks. Log streams write into a map of file contents. Timers and
 * new-window notifiers fire only when the test triggers them, and they register with their factory
 * while alive. The keyboard names keys by scan code, and the hidden window and config-manager
 * object report their lifetime to their factories. Each factory keeps raw pointers to its live
 * objects, and each object's destructor removes itself, so these lists hold only objects that
 * still exist. EngineFixture's helpers write values into the store and read back the log file.
 */
#include "fakes/EngineFakes.h"

#include <algorithm>

#include "engine/EngineTexts.h"
#include "shared/AutomationError.h"
#include "shared/Schema.h"

namespace velmora::fakes {

// Runs queued callbacks oldest first until the queue is empty, including ones queued while it
// runs. Each callback is moved out and erased before it is called, so one that posts does not
// disturb the queue under it. calls counts every DoEvents, even with nothing pending.
void FakeMessagePump::DoEvents() {
    ++calls;
    while (!pending_.empty()) {
        auto message = std::move(pending_.front());
        pending_.erase(pending_.begin());
        message();
    }
}

// Appends each line with CRLF to a string held in FakeFileSystem::files; writes never fail.
class MemoryLogStream : public TextLogStream {
  public:
    explicit MemoryLogStream(std::string& content) : content_(content) {}
    bool WriteLine(const std::string& text) override {
        content_ += text + "\r\n";
        return true;
    }

  private:
    std::string& content_;
};

// failOpen yields null. Otherwise the file is emptied, as a fresh create would do, and the stream
// writes into that entry. std::map keeps references to its values valid when other paths are
// added, so the stream stays valid while the entry exists.
std::unique_ptr<TextLogStream> FakeFileSystem::CreateLog(const std::string& path) {
    if (failOpen) return nullptr;
    files[path].clear();
    return std::make_unique<MemoryLogStream>(files[path]);
}

// live keeps creation order and created counts every timer ever made, so created minus live.size()
// gives the number destroyed.
std::unique_ptr<Timer> ManualTimerFactory::CreateTimer() {
    ++created;
    auto timer = std::make_unique<ManualTimer>(*this);
    live.push_back(timer.get());
    return timer;
}

ManualTimer::~ManualTimer() {
    std::erase(factory_.live, this);
}

// The interval is taken at start. After starting at 500 and then calling SetInterval(1000),
// Interval gives 1000 but RunningInterval stays 500 until the next start.
void ManualTimer::StartTimer(WindowHandle hwndOwner) {
    running_ = true;
    runningInterval_ = interval_;
    owner_ = hwndOwner;
}

// Does nothing unless the timer is running and has a handler. After the call no member is touched,
// because the handler may destroy this timer.
void ManualTimer::Fire() {
    if (!running_ || !handler_) return;
    FiredHandler handler = handler_;  // the handler may destroy this timer
    handler(0);
}

std::unique_ptr<NewWindowNotifier> FakeNewWindowNotifierFactory::CreateNotifier() {
    auto notifier = std::make_unique<FakeNewWindowNotifier>(*this);
    live.push_back(notifier.get());
    return notifier;
}

void FakeNewWindowNotifierFactory::Announce(WindowHandle window) {
    // A handler may create or destroy notifiers: announce to those alive now that are still alive.
    const std::vector<FakeNewWindowNotifier*> now = live;
    // A notifier created during the loop is not told. One destroyed before its turn is no longer
    // in live, so the find skips it and no dead pointer is called.
    for (FakeNewWindowNotifier* notifier : now) {
        if (std::find(live.begin(), live.end(), notifier) != live.end()) notifier->Announce(window);
    }
}

// True when any live notifier is listening.
bool FakeNewWindowNotifierFactory::Listening() const {
    return std::any_of(live.begin(), live.end(),
                       [](const FakeNewWindowNotifier* n) { return n->Listening(); });
}

FakeNewWindowNotifier::~FakeNewWindowNotifier() {
    std::erase(factory_.live, this);
}

// The handler is copied to a local first, because the call may destroy this notifier and with it
// handler_.
void FakeNewWindowNotifier::Announce(WindowHandle window) {
    if (!listening_ || !handler_) return;
    CreatedHandler handler = handler_;
    handler(window);
}

// Takes bits 16 to 23 of the keystroke as the scan code: 0x001E0001 gives 0x1E. An unknown code
// gives empty text, and a known name is cut to maxChars.
std::string FakeKeyboard::KeyName(int32_t keystroke, size_t maxChars) {
    auto it = names.find((keystroke >> 16) & 0xFF);
    return it == names.end() ? std::string() : it->second.substr(0, maxChars);
}

namespace {
// Sets alive while it exists and counts its destruction, so Send reaches a handler only while a
// window is alive. The handle is fixed.
class FakeHiddenWindow : public HiddenWindow {
  public:
    explicit FakeHiddenWindow(FakeHiddenWindowFactory& factory) : factory_(factory) { factory_.alive = true; }
    ~FakeHiddenWindow() override {
        ++factory_.destroyed;
        factory_.alive = false;
    }
    WindowHandle Handle() const override { return 0x7770; }

  private:
    FakeHiddenWindowFactory& factory_;
};

class FakeConfigManagerObject : public ConfigManagerObject {
  public:
    // liveObjects rises and falls with construction and destruction, so a test can check that each
    // object was released.
    explicit FakeConfigManagerObject(FakeConfigManagerLink& link) : link_(link) { ++link_.liveObjects; }
    ~FakeConfigManagerObject() override { --link_.liveObjects; }
    // Records the show type it was passed; the value is left unchanged.
    void ConfigInstance(int32_t& nShowType) override {
        link_.calls.push_back("ConfigInstance " + std::to_string(nShowType));
    }
    void ReleaseConfig() override {
        // The call is recorded before the test's hook runs, so the hook already sees it in calls.
        link_.calls.push_back("ReleaseConfig");
        if (link_.onReleaseConfig) link_.onReleaseConfig();
    }

  private:
    FakeConfigManagerLink& link_;
};
}  // namespace

// The factory keeps the newest handler, so Send calls the handler of the last window created.
std::unique_ptr<HiddenWindow> FakeHiddenWindowFactory::Create(HiddenWindow::MessageHandler h) {
    ++created;
    handler = std::move(h);
    return std::make_unique<FakeHiddenWindow>(*this);
}

void FakeHiddenWindowFactory::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (alive && handler) handler(message, wParam, lParam);
}

// Throws before any object exists, so liveObjects is unchanged on failure.
std::unique_ptr<ConfigManagerObject> FakeConfigManagerLink::Create() {
    if (notRegistered) throw AutomationError(429, "", "ActiveX component can't create object");
    return std::make_unique<FakeConfigManagerObject>(*this);
}

// Writes under the store root and settings key that schema names.
void EngineFixture::SetSetting(const std::string& name, const std::string& text) {
    store.SetText(schema::kStoreRoot, std::string(schema::kSettingsKey), name, text);
}

void EngineFixture::SetLastUrl(const std::string& url) {
    store.SetText(schema::kStoreRoot, std::string(schema::kTopKey), std::string(schema::kLastUrl), url);
}

// Finds the log under the exe folder joined with a backslash; the text is empty when the engine
// never created it.
std::string EngineFixture::Log() const {
    auto it = files.files.find(files.exeFolder + "\\" + std::string(engine::texts::kLogFileName));
    return it == files.files.end() ? std::string() : it->second;
}

}  // namespace velmora::fakes
