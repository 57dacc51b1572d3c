/*
 * Runs a listening engine client on its own thread. That thread owns a COM apartment, a
 * message-only window for the connection and a message loop that delivers the events. Start
 * launches the thread and waits for it to report whether Connect succeeded. The event callback
 * increments atomic counters, which Counts can read at any time, and hands each Killed event's
 * window to the ledger. Stop posts WM_QUIT, which ends the loop; the thread then drops the client
 * and is joined.
 */
#include "EngineEvents.h"

#include "EngineClient.h"

namespace velmora::soak {

namespace wt = velmora::winetest;

EngineEvents::EngineEvents(FrameLedger& ledger) : ledger_(ledger) {}

EngineEvents::~EngineEvents() {
    Stop();
}

bool EngineEvents::Start() {
    thread_ = std::thread([this] { Run(); });
    // Waits at most 30 seconds; the thread sets ready_ on every path, including a COM failure, and
    // connected_ then stays false.
    WaitForSingleObject(ready_.Get(), 30000);
    return connected_;
}

void EngineEvents::Stop() {
    // A thread that was never started or was already joined makes Stop do nothing, so the
    // destructor may call it after an explicit Stop.
    if (!thread_.joinable()) return;
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
}

EventCounts EngineEvents::Counts() const {
    return {killed_, started_, stopped_, paused_, reset_, lastStatus_};
}

void EngineEvents::Run() {
    threadId_ = GetCurrentThreadId();
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for the quit message
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        SetEvent(ready_.Get());
        return;
    }
    {
        // The window and the client live in this block, so both are destroyed before
        // CoUninitialize.
        win32::UniqueHwnd window(
            CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
        wt::EngineClient client([this](DISPID event, const DISPPARAMS& params) {
            switch (event) {
                case wt::kEventKilled: {
                    ++killed_;
                    LONG frame = 0;
                    // Killed(hwnd, strCaption): the arguments come in reverse order.
                    if (params.cArgs == 2 && wt::Variant(params.rgvarg[1]).ToLong(frame))
                        ledger_.Killed(frame);
                    break;
                }
                case wt::kEventStarted:
                    ++started_;
                    lastStatus_ = wt::kStatusStarted;
                    break;
                case wt::kEventStopped:
                    ++stopped_;
                    lastStatus_ = wt::kStatusStopped;
                    break;
                case wt::kEventPaused:
                    ++paused_;
                    lastStatus_ = wt::kStatusPaused;
                    break;
                case wt::kEventReset:
                    // Reset is counted but leaves lastStatus_ unchanged.
                    ++reset_;
                    break;
                default:
                    break;
            }
        });
        connected_ = SUCCEEDED(client.Connect(window.Get(), wt::kOtherClient));
        SetEvent(ready_.Get());
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        client.Drop();
    }
    CoUninitialize();
}

}  // namespace velmora::soak
