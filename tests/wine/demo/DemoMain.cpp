// EngineDemo.exe: plays a browser with its toolbar in front of the real engine. It opens a main frame,
// connects to the engine as a toolbar does, listens to the killer's events, starts the killer and then
// opens popups: one that gets its title late, one on an excluded site, and ordinary ones. It reports
// which frames were closed and which were spared, shows the engine's log and lets the engine go.
#include <cstdio>
#include <string>

#include "EngineClient.h"
#include "Programs.h"
#include "DemoConfigManager.h"
#include "DemoFrames.h"
#include "DemoOutput.h"
#include "DemoTexts.h"
#include "StoreText.h"
#include "engine/EngineTexts.h"
#include "shared/Schema.h"
#include "shared/win32/Handles.h"

namespace velmora::demo {

namespace {

using winetest::PumpFor;
using winetest::PumpUntil;
using winetest::Variant;

// Called before each Open, so Last_URL names the frame about to appear.
void Navigate(const std::string& url) {
    // As the toolbar records every navigation.
    winetest::WriteStoreText(schema::kTopKey, schema::kLastUrl, url);
    Print("Last_URL = %s", url.c_str());
}

void PrintEvent(DISPID event, const DISPPARAMS& params) {
    // Event ids outside kEventKilled to kEventReset print as "?".
    static const char* const kNames[] = {"?", "Killed", "Started", "Stopped", "Paused", "Reset"};
    const char* name =
        event >= winetest::kEventKilled && event <= winetest::kEventReset ? kNames[event] : kNames[0];
    // DISPPARAMS holds arguments in reverse order: rgvarg[1] is the first argument (the window),
    // rgvarg[0] the URL.
    if (event == winetest::kEventKilled && params.cArgs == 2) {
        LONG hwnd = 0;
        Variant(params.rgvarg[1]).ToLong(hwnd);
        const std::string url = Narrow(Variant(params.rgvarg[0]).ToText());
        Print("event    Killed(hwnd=0x%08lX, \"%s\")", static_cast<unsigned long>(hwnd), url.c_str());
        return;
    }
    Print("event    %s", name);
}

std::string ReadWholeFile(const std::wstring& path) {
    // When the file cannot be read, the text printed in its place carries the last Win32 error.
    if (auto text = winetest::ReadSharedFile(path)) return *text;
    return "(cannot open the log: error " + std::to_string(GetLastError()) + ")\n";
}

// Members are destroyed in reverse order, so engine_ and manager_ go before frames_; home_, late_
// and excluded_ point into frames_ and stay valid for the Demo's life.
class Demo {
  public:
    int Run();

  private:
    bool Connect();
    void StartKillerWhenStopped();
    // Waits until the frame has been closed or the given number of watcher intervals has passed.
    bool WaitForClose(const Frame& frame, int intervals);
    void LateTitledPopup();
    void ExcludedPopup();
    void OrdinaryPopups();
    int Summary();
    void PrintLog();
    void ShowConfigManager();
    void Disconnect();

    Frames frames_;
    Frame* home_ = nullptr;
    winetest::EngineClient engine_{PrintEvent};
    // Used only until StartKillerWhenStopped reads PopupKillerInterval, and kept as the fallback
    // if that property cannot be read.
    LONG interval_ = 1000;
    Frame* late_ = nullptr;
    Frame* excluded_ = nullptr;
    ConfigManagerView manager_;
    bool managerShown_ = false;
};

bool Demo::Connect() {
    // Needs home_ already open, since the main frame's window is what the engine is given.
    const HRESULT hr = engine_.Connect(home_->window, winetest::kToolbarClient);
    if (FAILED(hr)) {
        Print("cannot connect to the engine as a toolbar: 0x%08lX (is Ospry.exe registered?)",
              static_cast<unsigned long>(hr));
        return false;
    }
    Print("connected as a toolbar: PopupInstance(hwnd, 0, 1); subscribed to the Popup's events");
    return true;
}

void Demo::StartKillerWhenStopped() {
    const LONG status = engine_.LongProperty(L"CurrentStatus", 0);
    Print("CurrentStatus = %ld", static_cast<long>(status));
    // StartKiller is called only when the status is anything other than started.
    if (status != winetest::kStatusStarted) engine_.Call(L"StartKiller");
    interval_ = engine_.LongProperty(L"PopupKillerInterval", interval_);
    Print("watcher interval %ld ms", static_cast<long>(interval_));
}

bool Demo::WaitForClose(const Frame& frame, int intervals) {
    // The timeout is interval_ times intervals: with 1000 ms and 3 it waits at most 3000 ms,
    // returning early once WM_CLOSE has stamped closedAt.
    return PumpUntil([&] { return frame.closedAt >= 0; }, static_cast<DWORD>(interval_ * intervals));
}

void Demo::LateTitledPopup() {
    Print("-- a popup whose caption has no page title yet");
    Navigate(texts::kLateUrl);
    const std::string untitled(engine::texts::kUntitledCaption);
    late_ = &frames_.Open("late-title popup", texts::kLateUrl, untitled);
    // The first wait may time out while the caption is untitled; the caption is then given a title
    // and the popup is waited for again.
    if (!WaitForClose(*late_, 3)) Print("still open while its caption is \"%s\"", untitled.c_str());
    const std::string caption = std::string(texts::kLateTitle) + texts::kCaptionSuffix;
    SetWindowTextA(late_->window, caption.c_str());
    Print("caption  late-title popup  now \"%s\"", caption.c_str());
    // The result is not checked here; Summary judges every frame by closedAt.
    WaitForClose(*late_, 3);
}

void Demo::ExcludedPopup() {
    Print("-- a popup on the excluded site %s", texts::kExcludedSite);
    Navigate(texts::kExcludedUrl);
    const std::string caption = std::string(texts::kExcludedTitle) + texts::kCaptionSuffix;
    excluded_ = &frames_.Open("excluded popup", texts::kExcludedUrl, caption);
    // This wait is expected to run its full three intervals, since the popup should be spared.
    WaitForClose(*excluded_, 3);
}

void Demo::OrdinaryPopups() {
    for (int i = 1; i <= texts::kOfferCount; ++i) {
        Print("-- an ordinary popup");
        // For i = 2 the URL is kOfferUrl followed by "2.html", and the caption is kOfferTitle
        // followed by "2" and the suffix.
        const std::string url = texts::kOfferUrl + std::to_string(i) + ".html";
        Navigate(url);
        const std::string caption = texts::kOfferTitle + std::to_string(i) + texts::kCaptionSuffix;
        // The reference from Open is used once; the frame stays owned by frames_ for Summary.
        WaitForClose(frames_.Open("offer " + std::to_string(i), url, caption), 3);
        if (managerShown_) {
            Print("Osprycon  tray icon %s",
                  manager_.WaitAnimating(1000) ? "animating (three frames, 250 ms each)" : "not animating");
        }
    }
}

// Every popup but the excluded one is expected closed; the main frame stays.
int Demo::Summary() {
    Print("-- summary");
    int unexpected = 0;
    for (const auto& frame : frames_.All()) {
        if (frame.get() == home_) continue;
        const bool closed = frame->closedAt >= 0;
        // Frames are matched by pointer, so only the excluded popup is expected to be spared.
        const bool expectClosed = frame.get() != excluded_;
        Print("%-18s %-7s %s", frame->label.c_str(), closed ? "closed" : "spared", frame->url.c_str());
        if (closed != expectClosed) ++unexpected;
    }
    // A closed main frame counts as one more unexpected outcome.
    if (home_->closedAt >= 0) ++unexpected;
    Print("main frame %s", home_->closedAt >= 0 ? "closed (unexpected)" : "left open");
    return unexpected;
}

void Demo::PrintLog() {
    const std::wstring path = engine_.TextProperty(L"LogFileName");
    Print("-- the engine's log %s", Narrow(path).c_str());
    // The log is copied to stdout as it is, without time stamps.
    std::fputs(ReadWholeFile(path).c_str(), stdout);
    std::fflush(stdout);
}

void Demo::ShowConfigManager() {
    if (!managerShown_) return;
    Print("-- the configuration manager's \"Log \" tab, newest first");
    for (const std::string& line : manager_.LogTab()) Print("Log tab  %s", line.c_str());
    // Detached before Disconnect, because the engine may end the configuration manager with the
    // last browser.
    manager_.Detach();
}

void Demo::Disconnect() {
    // Spared popups go first, so that the engine counts only the main frame and ends with this release.
    for (const auto& frame : frames_.All()) {
        // Only the main frame's window is left, so the release below is for the last browser.
        if (frame.get() != home_ && frame->window != nullptr) DestroyWindow(frame->window);
    }
    const HRESULT hr = engine_.Release();
    Print("Release(hwnd, 0, 1) = 0x%08lX (the engine may end inside this call)",
          static_cast<unsigned long>(hr));
}

int Demo::Run() {
    // As the configuration manager stores them.
    winetest::WriteStoreText(schema::kExcludeKey, texts::kFirstExclusion, texts::kExcludedSite);
    winetest::WriteStoreText(schema::kSettingsKey, schema::kTxtSpeed, texts::kDemoSpeed);
    Print("Exclude %s = %s, txtSpeed = %s", texts::kFirstExclusion, texts::kExcludedSite, texts::kDemoSpeed);
    Navigate(texts::kHomeUrl);
    home_ =
        &frames_.Open("main frame", texts::kHomeUrl, std::string(texts::kHomeTitle) + texts::kCaptionSuffix);
    // Exit code 2 marks a failure to connect, apart from 1 for popups that went unexpectedly.
    if (!Connect()) return 2;
    // In the mode "RunOnly" the engine starts the configuration manager hidden with the first browser.
    managerShown_ = manager_.Attach(10000);
    if (!managerShown_) Print("no configuration manager came up (is Osprycon.exe registered?)");
    StartKillerWhenStopped();
    // One watcher interval passes before the first popup opens.
    PumpFor(static_cast<DWORD>(interval_));
    LateTitledPopup();
    ExcludedPopup();
    OrdinaryPopups();
    const int unexpected = Summary();
    PrintLog();
    ShowConfigManager();
    Disconnect();
    if (managerShown_) {
        // Waits up to 10000 ms for every process named Osprycon.exe to be gone.
        const bool ended =
            PumpUntil([] { return winetest::ProcessIdsNamed(L"Osprycon.exe").empty(); }, 10000);
        Print("Osprycon  %s",
              ended ? "closed by the engine with the last browser" : "still running (unexpected)");
    }
    Print("done: %s",
          unexpected == 0 ? "every popup went as expected" : "some popups did not go as expected");
    return unexpected == 0 ? 0 : 1;
}

}  // namespace

}  // namespace velmora::demo

int main() {
    // COM is initialized apartment-threaded; if that fails the program exits with 2.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    int result = 0;
    {
        velmora::demo::Demo demo;
        result = demo.Run();
    }
    CoUninitialize();
    return result;
}
