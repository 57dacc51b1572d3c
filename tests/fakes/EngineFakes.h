#pragma once
// In-memory stand-ins for the engine's ports, and a fixture that wires them to one engine.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "fakes/FakeDesktop.h"
#include "fakes/MemoryRegistryStore.h"

namespace velmora::fakes {

class RecordingMessageBox : public MessageBox {
  public:
    struct Shown {
        std::string text;
        std::string title;
    };
    void Show(const std::string& text, const std::string& title) override { shown.push_back({text, title}); }
    std::vector<Shown> shown;
};

// Pending messages are callbacks queued by the test; DoEvents runs them, and those they queue, in order.
class FakeMessagePump : public MessagePump {
  public:
    void DoEvents() override;
    void Post(std::function<void()> message) { pending_.push_back(std::move(message)); }
    int calls = 0;

  private:
    std::vector<std::function<void()>> pending_;
};

class MemoryLogStream;

class FakeFileSystem : public FileSystem {
  public:
    std::string ExeFolder() override { return exeFolder; }
    std::unique_ptr<TextLogStream> CreateLog(const std::string& path) override;

    std::string exeFolder = "C:\\Program Files\\Velmora";
    bool failOpen = false;
    std::map<std::string, std::string> files;  // path -> content
};

class ManualTimer;

// Timers that fire only when the test says so.
class ManualTimerFactory : public TimerFactory {
  public:
    std::unique_ptr<Timer> CreateTimer() override;
    // Timers alive now, in creation order.
    std::vector<ManualTimer*> live;
    int created = 0;
};

class ManualTimer : public Timer {
  public:
    explicit ManualTimer(ManualTimerFactory& factory) : factory_(factory) {}
    ~ManualTimer() override;
    void SetInterval(int32_t milliseconds) override { interval_ = milliseconds; }
    int32_t Interval() const override { return interval_; }
    void StartTimer(WindowHandle hwndOwner) override;
    void StopTimer() override { running_ = false; }
    void SetFiredHandler(FiredHandler handler) override { handler_ = std::move(handler); }

    bool Running() const { return running_; }
    int32_t RunningInterval() const { return runningInterval_; }
    WindowHandle Owner() const { return owner_; }
    // Fires once when running; the handler may destroy this timer.
    void Fire();

  private:
    ManualTimerFactory& factory_;
    int32_t interval_ = 0;
    int32_t runningInterval_ = 0;
    bool running_ = false;
    WindowHandle owner_ = 0;
    FiredHandler handler_;
};

class FakeKeyboard : public Keyboard {
  public:
    bool RefreshKeyboardState() override { return !failState; }
    std::string KeyName(int32_t keystroke, size_t maxChars) override;
    std::map<int, std::string> names;  // scan code -> name
    bool failState = false;
};

class FakeKeyboardHook : public KeyboardHook {
  public:
    void HookKeyboard(WindowHandle window, uint32_t message) override { hooks.push_back({window, message}); }
    void UnhookKeyboard() override { ++unhooks; }
    std::vector<std::pair<WindowHandle, uint32_t>> hooks;
    int unhooks = 0;
};

class FakeHiddenWindowFactory : public HiddenWindowFactory {
  public:
    std::unique_ptr<HiddenWindow> Create(HiddenWindow::MessageHandler handler) override;
    // Sends a message to the live hidden window, if any.
    void Send(uint32_t message, uintptr_t wParam, intptr_t lParam);
    HiddenWindow::MessageHandler handler;
    int created = 0;
    int destroyed = 0;
    bool alive = false;
};

class FakeConfigManagerLink : public ConfigManagerLink {
  public:
    std::unique_ptr<ConfigManagerObject> Create() override;
    std::vector<std::string> calls;
    bool notRegistered = false;
    int liveObjects = 0;
    // Runs inside ReleaseConfig, as the real manager releases its engine client there.
    std::function<void()> onReleaseConfig;
};

class FakeProcessControl : public ProcessControl {
  public:
    void EndProcess() override { ++ended; }
    int ended = 0;
};

class FakeNewWindowNotifier;

// Notifiers that tell of a new window only when the test announces one.
class FakeNewWindowNotifierFactory : public NewWindowNotifierFactory {
  public:
    std::unique_ptr<NewWindowNotifier> CreateNotifier() override;
    // Tells every listening notifier of window, as the system would once it was created.
    void Announce(WindowHandle window);
    bool Listening() const;
    std::vector<FakeNewWindowNotifier*> live;
    bool refuseListening = false;  // a system that cannot tell of new windows
};

class FakeNewWindowNotifier : public NewWindowNotifier {
  public:
    explicit FakeNewWindowNotifier(FakeNewWindowNotifierFactory& factory) : factory_(factory) {}
    ~FakeNewWindowNotifier() override;
    void SetCreatedHandler(CreatedHandler handler) override { handler_ = std::move(handler); }
    bool Listen() override { return listening_ = !factory_.refuseListening; }
    void StopListening() override { listening_ = false; }
    bool Listening() const { return listening_; }
    // Tells of window when listening; the handler may destroy this notifier.
    void Announce(WindowHandle window);

  private:
    FakeNewWindowNotifierFactory& factory_;
    bool listening_ = false;
    CreatedHandler handler_;
};

// A clock the test moves.
class ManualClock : public Clock {
  public:
    int64_t NowMilliseconds() override { return now; }
    void Advance(int64_t milliseconds) { now += milliseconds; }
    int64_t now = 1000;
};

// Every fake wired to one engine.
struct EngineFixture {
    MemoryRegistryStore store;
    FakeDesktop desktop;
    FakeFileSystem files;
    RecordingMessageBox box;
    FakeMessagePump pump;
    ManualTimerFactory timers;
    FakeKeyboard keyboard;
    FakeKeyboardHook hook;
    FakeHiddenWindowFactory hiddenWindows;
    FakeConfigManagerLink configManager;
    FakeProcessControl process;
    FakeNewWindowNotifierFactory newWindows;
    ManualClock clock;
    engine::Engine engine{engine::EnginePorts{desktop, store, files, box, pump, timers, keyboard, hook,
                                              hiddenWindows, configManager, process, newWindows, clock}};

    void SetSetting(const std::string& name, const std::string& text);
    void SetLastUrl(const std::string& url);
    std::string Log() const;
};

}  // namespace velmora::fakes
