#pragma once
// A client of the engine that only listens, as the configuration manager listens: connected by ProgID on a
// thread of its own that does nothing but let the events in, so that no wait of the soak run ever holds
// the engine up. Killed events go to the ledger; every event is counted.
#include "shared/win32/WinInclude.h"

#include <atomic>
#include <thread>

#include "FrameLedger.h"
#include "shared/win32/Handles.h"

namespace velmora::soak {

struct EventCounts {
    int killed = 0, started = 0, stopped = 0, paused = 0, reset = 0;
    // The status the last Started, Stopped or Paused event announced (0 before the first).
    int lastStatus = 0;
};

class EngineEvents {
  public:
    explicit EngineEvents(FrameLedger& ledger);
    EngineEvents(const EngineEvents&) = delete;
    EngineEvents& operator=(const EngineEvents&) = delete;
    ~EngineEvents();

    // Connects and subscribes; false when the engine cannot be reached.
    bool Start();
    // Unsubscribes and drops the engine (without Release: a client that never registered a browser window
    // must not take one off the engine's count).
    void Stop();
    EventCounts Counts() const;

  private:
    void Run();

    FrameLedger& ledger_;
    std::atomic<int> killed_{0}, started_{0}, stopped_{0}, paused_{0}, reset_{0}, lastStatus_{0};
    std::atomic<DWORD> threadId_{0};
    win32::UniqueKernelHandle ready_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> connected_{false};
    std::thread thread_;
};

}  // namespace velmora::soak
