#pragma once
// Toolbars opening and closing: a thread of its own opens browser windows with their toolbar and no page
// yet, lets them run a moment and closes them, over and over, until it is stopped. The engine leaves such
// windows alone (no page title in the caption); their toolbars register with it and leave again.
#include <atomic>
#include <string>
#include <thread>

#include "BrowserHost.h"
#include "FrameLedger.h"

namespace velmora::soak {

class ToolbarChurn {
  public:
    ToolbarChurn(const browser::HostOptions& options, FrameLedger& ledger, int windowsPerCycle);
    ToolbarChurn(const ToolbarChurn&) = delete;
    ToolbarChurn& operator=(const ToolbarChurn&) = delete;
    ~ToolbarChurn();

    void Stop();
    int Cycles() const { return cycles_; }
    int Windows() const { return windows_; }
    // Windows that were gone before the churn closed them.
    int Lost() const { return lost_; }

  private:
    void Run();

    browser::HostOptions options_;
    FrameLedger& ledger_;
    const int windowsPerCycle_;
    std::atomic<bool> stop_{false};
    std::atomic<int> cycles_{0}, windows_{0}, lost_{0};
    std::thread thread_;
};

}  // namespace velmora::soak
