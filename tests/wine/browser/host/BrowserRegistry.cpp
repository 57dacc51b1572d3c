/*
 * Keeps two lists of browser windows: a per-thread list of tabs and a process-wide list of frames
 * under a mutex, plus a count of running browser threads. It also provides the public entry
 * points: opening a browser on this thread or a new one, running code on a window's own thread,
 * closing everything, and the message pump. Each tab must call RegisterWindow when it is created
 * and UnregisterWindow when it goes. On a browser thread, the last UnregisterWindow posts WM_QUIT,
 * which ends that thread's RunBrowserLoop.
 */
#include "BrowserRegistry.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "BrowserWindowImpl.h"
#include "shared/win32/Handles.h"

namespace velmora::browser {

namespace {

// The windows opened on one thread; IsOpen and OfFrame search only this list, so they never find
// another thread's windows.
struct ThreadState {
    std::vector<BrowserWindowImpl*> windows;
    bool quitWhenEmpty = false;  // a browser thread ends with its last window
};

// Each thread has its own copy, so the windows list needs no lock; only g_frames is shared between
// threads.
thread_local ThreadState t_state;

// Guards g_frames, which every browser thread and the callers of BrowserFrames read and change.
std::mutex g_mutex;
std::vector<HWND> g_frames;
// Counts browser threads from before they start until they end; CloseAllBrowsers waits for it to
// reach zero.
std::atomic<int> g_runningThreads{0};

}  // namespace

// A frame is listed once, however many tabs it has; its tabs all live on its thread.
void RegisterWindow(BrowserWindowImpl* window, HWND frame) {
    t_state.windows.push_back(window);
    std::lock_guard lock(g_mutex);
    // With several tabs, the first tab lists the frame and later tabs find it already there.
    if (std::find(g_frames.begin(), g_frames.end(), frame) == g_frames.end()) g_frames.push_back(frame);
}

void UnregisterWindow(BrowserWindowImpl* window, HWND frame) {
    auto& windows = t_state.windows;
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    // The frame stays listed while any tab of it is left on this thread.
    const bool frameHasTabs =
        std::any_of(windows.begin(), windows.end(),
                    [frame](const BrowserWindowImpl* tab) { return tab->Frame() == frame; });
    if (!frameHasTabs) {
        std::lock_guard lock(g_mutex);
        g_frames.erase(std::remove(g_frames.begin(), g_frames.end(), frame), g_frames.end());
    }
    // Only a browser thread (quitWhenEmpty) ends its loop; a caller's own thread keeps running
    // with no windows.
    if (windows.empty() && t_state.quitWhenEmpty) PostQuitMessage(0);
}

const std::vector<BrowserWindowImpl*>& ThreadWindows() {
    return t_state.windows;
}

// Returns false only when the event cannot be made. With frame null it returns true at once,
// without waiting for the thread.
bool StartBrowserThread(const HostOptions& options, const std::wstring& url, HWND* frame) {
    struct Start {
        // A manual-reset event that starts unsignalled; each path of the thread sets it exactly
        // once.
        win32::UniqueKernelHandle ready{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        HWND frame = nullptr;
    };
    // Shared, so the detached thread can still set the event after a caller that did not wait has
    // returned.
    auto start = std::make_shared<Start>();
    if (!start->ready) return false;
    // Counted before the thread exists, so CloseAllBrowsers cannot see zero before the new thread
    // has begun.
    ++g_runningThreads;
    // Internet Explorer runs each browser window on a thread of its own, an apartment with its own loop.
    std::thread([options, url, start] {
        // Each browser thread is a single-threaded apartment; if COM fails to start, the caller is
        // released with a null frame.
        if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
            t_state.quitWhenEmpty = true;
            BrowserWindowImpl* window = BrowserWindowImpl::Open(options, url);
            if (window != nullptr) {
                const HWND opened = window->Frame();
                // Settled() counts finished navigations from zero, so the wait ends at the first
                // page's end, when the window goes, or after 10 seconds.
                const int before = 0;
                PumpBrowserUntil(
                    [&] { return !BrowserWindowImpl::IsOpen(window) || window->Settled() > before; }, 10000);
                // A page that closed its window during loading yields a null frame, which the
                // caller reads as failure.
                start->frame = BrowserWindowImpl::IsOpen(window) ? opened : nullptr;
                SetEvent(start->ready.Get());
                // When the window has already gone there is nothing to run, and the thread goes on
                // to uninitialize.
                if (!ThreadWindows().empty()) RunBrowserLoop();
            } else {
                SetEvent(start->ready.Get());
            }
            CoUninitialize();
        } else {
            SetEvent(start->ready.Get());
        }
        --g_runningThreads;
    }).detach();
    // A popup on its own thread is not waited for.
    if (frame == nullptr) return true;
    // Messages sent to this thread (by the new window's band, say) keep running while it waits.
    const HANDLE ready = start->ready.Get();
    // While waiting, the caller still answers messages sent to it, so a new window's band that
    // sends to this thread cannot deadlock both threads.
    for (;;) {
        // Wakes for the event or for an incoming sent message; after 20 seconds with neither, the
        // wait ends anyway.
        const DWORD wait = MsgWaitForMultipleObjects(1, &ready, FALSE, 20000, QS_SENDMESSAGE);
        if (wait == WAIT_OBJECT_0 + 1) {
            MSG message;
            // Peeking with PM_QS_SENDMESSAGE delivers the pending sent messages and removes no
            // posted message.
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        break;
    }
    *frame = start->frame;
    return *frame != nullptr;
}

BrowserWindow* OpenBrowser(const HostOptions& options, const std::wstring& url) {
    // The window opens empty and navigates afterwards, so the call returns only once the document
    // is complete or 10 seconds have passed.
    BrowserWindowImpl* window = BrowserWindowImpl::Open(options, L"");
    if (window == nullptr) return nullptr;
    if (!url.empty()) window->NavigateAndWait(url, 10000);
    // A page that closes its window while loading gives null instead of a dangling pointer.
    return BrowserWindowImpl::IsOpen(window) ? window : nullptr;
}

HWND OpenBrowserOnThread(const HostOptions& options, const std::wstring& url) {
    HWND frame = nullptr;
    return StartBrowserThread(options, url, &frame) ? frame : nullptr;
}

bool RunInBrowser(HWND frame, const std::function<void(BrowserWindow&)>& action) {
    // A frame of the calling thread is found directly and the action runs at once; sending to its
    // own thread would be pointless.
    if (BrowserWindowImpl* window = BrowserWindowImpl::OfFrame(frame)) {
        action(*window);
        return true;
    }
    {
        std::lock_guard lock(g_mutex);
        // Frames not in the process list are refused before any message is sent to them.
        if (std::find(g_frames.begin(), g_frames.end(), frame) == g_frames.end()) return false;
    }
    DWORD_PTR result = 0;
    // Sending blocks until the frame's thread has run the action, so the pointer to action stays
    // valid throughout; the wait is at most 30 seconds.
    const LRESULT sent = SendMessageTimeoutW(frame, kRunMessage, 0, reinterpret_cast<LPARAM>(&action),
                                             SMTO_NORMAL, 30000, &result);
    // The frame answers 1 only when it had an active tab to run the action on.
    return sent != 0 && result == 1;
}

std::vector<HWND> BrowserFrames() {
    std::lock_guard lock(g_mutex);
    return g_frames;
}

bool CloseAllBrowsers(DWORD timeoutMs) {
    // Closes are posted rather than sent, so each frame closes on its own thread when that
    // thread's loop reaches the message.
    for (HWND frame : BrowserFrames()) PostMessageW(frame, WM_CLOSE, 0, 0);
    // The pump keeps this thread's own windows working, so frames belonging to the calling thread
    // close here too.
    return PumpBrowserUntil([] { return BrowserFrames().empty() && g_runningThreads == 0; }, timeoutMs);
}

void DispatchBrowserMessage(MSG& message) {
    // Only keyboard messages aimed at a window go through the browser's key handling.
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST && message.hwnd != nullptr) {
        // A key in any child window, the band's window included, finds the frame that contains it.
        const HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (BrowserWindowImpl* window = BrowserWindowImpl::OfFrame(root)) {
            if (window->TranslateKey(message)) return;
        }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

bool PumpBrowserUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    // For example, timeoutMs 5000 at tick 1000 gives an end of 6000.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done()) return true;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A quit message ends this wait but is posted again, so the loop waiting for WM_QUIT
            // still ends.
            if (message.message == WM_QUIT) {
                // Not ours to take: the loop that waits for it gets it again.
                PostQuitMessage(static_cast<int>(message.wParam));
                return done();
            }
            DispatchBrowserMessage(message);
            if (done()) return true;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return done();
        // Sleeps at most 50 ms at a time, so done() is checked again even when no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)),
                                  QS_ALLINPUT);
    }
}

void PumpBrowserFor(DWORD ms) {
    // done() is never true, so this only runs messages for the given time.
    PumpBrowserUntil([] { return false; }, ms);
}

int RunBrowserLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchBrowserMessage(message);
    // After WM_QUIT, wParam holds the code given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}

}  // namespace velmora::browser
