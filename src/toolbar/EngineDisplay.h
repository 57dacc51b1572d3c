#pragma once
// The toolbar's side of the engine link: one controller per operation, and the display of the engine's
// state (pause button, its tooltip, the status text) with the pause display timer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolbar/ModuleState.h"
#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar {

enum EngineStatus : int16_t { kStatusUnknown = 0, kStarted = 1, kStopped = 2, kPaused = 3 };

inline constexpr int32_t kToolbarClient = 1;

class EngineDisplay {
  public:
    using StatusText = std::function<void(const std::string&)>;

    EngineDisplay(EngineLink& engine, ToolbarView& view, RegistryStore& store, MessageBox& box,
                  ModuleState& state, StatusText statusText, int32_t lngHwnd, int32_t lngMemLoc);

    // Throws when the controller or the Popup cannot be had.
    std::unique_ptr<EnginePopup> EngineInstance();
    int16_t GetEngineStatus();
    void RefreshStatus();
    void StartEngine();
    void StopEngine();
    void PauseEngine();
    // The engine's answer for a window about to open at url; false when the engine cannot answer.
    bool BlockNewWindow(const std::string& url, int32_t flags);
    // Hands the address to the engine to record; errors are ignored.
    void RecordLastURL(const std::string& url);
    // Errors are ignored: without the engine nothing blocks the window either.
    void AllowOnce(const std::string& url);
    // The engine's entry for the site of url; throws the engine's error, or when it cannot be reached.
    std::string AllowSite(const std::string& url);
    void InitializePopupKiller();
    void ShowStarted();
    void ShowStopped();
    // Throws when "txtPause" holds no usable interval; nothing is changed then.
    void ShowPaused();
    void PauseTimerTick();
    void ReleaseEngine();

  private:
    void Show(int16_t status);
    template <typename Call>
    void WithPopup(Call call);

    EngineLink& engine_;
    ToolbarView& view_;
    RegistryStore& store_;
    MessageBox& box_;
    ModuleState& state_;
    StatusText statusText_;
    int32_t hwnd_;
    int32_t memLoc_;
    // The controller that obtained the Popup must outlive it, as both are dropped at the operation's end.
    std::unique_ptr<EngineController> controller_;
};

}  // namespace velmora::toolbar
