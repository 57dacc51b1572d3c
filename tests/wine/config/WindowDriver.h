#pragma once
// Driving the configuration manager's windows as a user would: commands to its dialog, and a helper thread
// that fills in and answers the modal dialogs and message boxes the main thread is blocked in.
#include "shared/win32/WinInclude.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace velmora::configtest {

// A visible top-level dialog (class "#32770") of this process with the caption; null after the timeout.
HWND WaitForDialog(const std::string& caption, DWORD timeoutMs);
std::string WindowTextOf(HWND window);
std::string ItemText(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);

// A click as the dialog sees it: WM_COMMAND with BN_CLICKED (check boxes and option buttons change first).
void Click(HWND dialog, int id);
void ClickCheck(HWND dialog, int id, bool checked);

// Posts OK (or another button) to a modal dialog and waits for what follows: the text of the message box
// it raised (answered with its OK), or "" when the dialog closed instead.
std::string PressAndAnswer(HWND dialog, int id, DWORD timeoutMs = 5000);

// Runs a script on its own thread; joined on destruction.
class Helper {
  public:
    explicit Helper(std::function<void()> script) : thread_(std::move(script)) {}
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

// Answers every message box of this process with caption, keeping their texts, until it goes.
class BoxWatch {
  public:
    explicit BoxWatch(std::string caption);
    ~BoxWatch();
    std::vector<std::string> Texts();

  private:
    std::string caption_;
    volatile bool stop_ = false;
    std::vector<std::string> texts_;
    CRITICAL_SECTION lock_;
    std::thread thread_;
};

}  // namespace velmora::configtest
