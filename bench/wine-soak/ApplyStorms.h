#pragma once
// Apply storms on the configuration manager's real settings window, from a thread of their own: the
// window is opened as the toolbar opens it (ConfigInstance(1) on "Osprycon.ConfigControl"), a setting is
// changed and changed back with clicks (BM_CLICK) so that Apply is enabled, Apply is clicked, again and
// again, and OK closes the window. Every Apply rewrites the settings and resets the engine.
#include "shared/win32/WinInclude.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/win32/Handles.h"

namespace velmora::soak {

class ApplyStorms {
  public:
    explicit ApplyStorms(int appliesPerStorm);
    ApplyStorms(const ApplyStorms&) = delete;
    ApplyStorms& operator=(const ApplyStorms&) = delete;
    ~ApplyStorms();

    // Queues one storm; it runs while the caller goes on.
    void Trigger();
    // Waits until every queued storm is done.
    void Finish();

    int Storms() const { return storms_; }
    int Applies() const { return applies_; }
    std::vector<std::string> Problems() const;

  private:
    void Run();
    void Storm();
    HWND OpenSettingsWindow();
    void Problem(const std::string& text);

    const int appliesPerStorm_;
    std::atomic<int> storms_{0}, applies_{0}, queued_{0}, done_{0};
    std::atomic<DWORD> threadId_{0};
    win32::UniqueKernelHandle ready_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    mutable std::mutex mutex_;
    std::vector<std::string> problems_;
    std::thread thread_;
};

}  // namespace velmora::soak
