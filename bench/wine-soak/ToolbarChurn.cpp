/*
 * Runs the churn loop on the thread the constructor starts: each cycle opens windowsPerCycle_
 * toolbar windows with no page, lets them run 150 ms, enters each in the ledger as closed by the
 * run and closes it on its own thread. A window already gone counts as lost. Stop sets the flag
 * and joins, and the destructor calls it.
 */
#include "ToolbarChurn.h"

#include <vector>

namespace velmora::soak {

// thread_ is declared after every other member, so the thread starts only once the options, ledger
// and counters are set.
ToolbarChurn::ToolbarChurn(const browser::HostOptions& options, FrameLedger& ledger, int windowsPerCycle)
    : options_(options), ledger_(ledger), windowsPerCycle_(windowsPerCycle), thread_([this] { Run(); }) {}

ToolbarChurn::~ToolbarChurn() {
    Stop();
}

void ToolbarChurn::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void ToolbarChurn::Run() {
    // Without COM on this thread the loop never runs and Cycles stays 0.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
    while (!stop_) {
        std::vector<HWND> frames;
        for (int i = 0; i < windowsPerCycle_; ++i) {
            browser::HostOptions options = options_;
            // Shifted 60 pixels apart: with three windows a cycle, the lefts are +0, +60 and +120.
            options.left += 60 * i;
            if (browser::BrowserWindow* window = browser::OpenBrowser(options, L""))
                frames.push_back(window->Frame());
        }
        windows_ += static_cast<int>(frames.size());
        browser::PumpBrowserFor(150);
        for (HWND frame : frames) {
            // Entered before the close, so that the ledger counts this close as the run's own.
            ledger_.ClosingByRun(frame);
            // On its own thread: the window is still here unless something else closed it.
            if (!browser::RunInBrowser(frame, [](browser::BrowserWindow& window) { window.Close(); }))
                ++lost_;
        }
        browser::PumpBrowserFor(100);
        ++cycles_;
    }
    CoUninitialize();
}

}  // namespace velmora::soak
