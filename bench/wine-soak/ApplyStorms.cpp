/*
 * Runs apply storms on the configuration manager's settings window, from a worker thread with its
 * own message queue and COM apartment. The constructor starts the thread and waits until its queue
 * exists. Trigger counts a storm as queued and posts a private message to the thread; the thread's
 * loop runs Storm for each such message and then counts it done, and Finish polls those two
 * counters. Each failure is stored as a text under the mutex and read back through Problems.
 */
#include "ApplyStorms.h"

#include <functional>

#include "Automation.h"
#include "SoakTexts.h"
#include "config/win32/ConfigResources.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::soak {

namespace {

namespace wt = velmora::winetest;
constexpr UINT kStormMessage = WM_APP + 1;
constexpr int kShowWindow = 1;  // ConfigInstance: formShow

// A click as the user makes it on the button: the button itself sends the dialog its BN_CLICKED.
bool Click(HWND dialog, int id) {
    DWORD_PTR result = 0;
    // Returns false when the send fails or the button does not handle the click within 20 seconds,
    // so Storm reports a problem instead of hanging.
    return SendMessageTimeoutW(GetDlgItem(dialog, id), BM_CLICK, 0, 0, SMTO_NORMAL, 20000, &result) != 0;
}

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    return wt::PumpUntil(done, timeoutMs);
}

}  // namespace

// thread_ is the last member, so ready_ and the counters exist before Run starts; waiting on
// ready_ means threadId_ is set before Trigger posts to it.
ApplyStorms::ApplyStorms(int appliesPerStorm)
    : appliesPerStorm_(appliesPerStorm), thread_([this] { Run(); }) {
    WaitForSingleObject(ready_.Get(), 10000);
}

ApplyStorms::~ApplyStorms() {
    // Waits for every queued storm to finish before the quit message ends the thread's loop.
    Finish();
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    if (thread_.joinable()) thread_.join();
}

void ApplyStorms::Trigger() {
    ++queued_;
    PostThreadMessageW(threadId_, kStormMessage, 0, 0);
}

void ApplyStorms::Finish() {
    while (done_ < queued_) Sleep(50);
}

std::vector<std::string> ApplyStorms::Problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

void ApplyStorms::Problem(const std::string& text) {
    std::lock_guard lock(mutex_);
    problems_.push_back(text);
}

void ApplyStorms::Run() {
    threadId_ = GetCurrentThreadId();
    MSG message;
    // Makes the system create this thread's message queue before ready_ is set, so the
    // PostThreadMessageW calls from Trigger are not lost.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    const bool apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    SetEvent(ready_.Get());
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == kStormMessage) {
            if (apartment) Storm();
            // Counted as done even when COM could not be initialised and no storm ran, so Finish
            // does not wait on it forever.
            ++done_;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (apartment) CoUninitialize();
}

// The settings window's handle, as the configuration manager's Config object gives it.
HWND ApplyStorms::OpenSettingsWindow() {
    HRESULT hr = S_OK;
    auto control = com::CreateByProgId(L"Osprycon.ConfigControl", CLSCTX_LOCAL_SERVER, &hr);
    if (!control) return nullptr;
    int32_t show = kShowWindow;
    wt::Variant config;
    if (FAILED(com::InvokeByName(control.Get(), L"ConfigInstance", DISPATCH_METHOD,
                                 {com::LongReference(&show)}, config.Put(), nullptr))) {
        return nullptr;
    }
    wt::Variant handle;
    LONG value = 0;
    const auto object = config.ToDispatch();
    if (!object ||
        FAILED(com::InvokeByName(object.Get(), L"ConfigHwnd", DISPATCH_PROPERTYGET, {}, handle.Put(),
                                 nullptr)) ||
        !handle.ToLong(value)) {
        return nullptr;
    }
    // ConfigHwnd arrives as a 32-bit LONG and is widened through intptr_t to a handle.
    return reinterpret_cast<HWND>(static_cast<intptr_t>(value));
}

void ApplyStorms::Storm() {
    ++storms_;
    const HWND dialog = OpenSettingsWindow();
    if (dialog == nullptr || !WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }, 10000)) {
        Problem("storm " + std::to_string(storms_) + ": the settings window did not open");
        return;
    }
    // After the two toggles Apply must be enabled, and after the Apply click it must be disabled
    // again. The first pass that fails ends the loop, and only passes that clear both checks add
    // to applies_. For example, with appliesPerStorm_ 5 and a failure on the third pass, applies_
    // grows by 2.
    for (int i = 0; i < appliesPerStorm_; ++i) {
        // "Play Sound" off and on again: a change, and the setting as it was.
        if (!Click(dialog, IDC_CHKPLAYSOUND) || !Click(dialog, IDC_CHKPLAYSOUND) ||
            !Enabled(dialog, IDC_CMDAPPLY)) {
            Problem("storm " + std::to_string(storms_) + ": Apply not enabled by a change");
            break;
        }
        if (!Click(dialog, IDC_CMDAPPLY) || Enabled(dialog, IDC_CMDAPPLY)) {
            Problem("storm " + std::to_string(storms_) + ": Apply did not complete");
            break;
        }
        ++applies_;
    }
    // OK is clicked even after a failed pass, so the window is closed before the next storm opens
    // it.
    if (!Click(dialog, IDC_CMDOK) || !WaitUntil([&] { return IsWindowVisible(dialog) == FALSE; }, 10000)) {
        Problem("storm " + std::to_string(storms_) + ": OK did not close the settings window");
    }
}

}  // namespace velmora::soak
