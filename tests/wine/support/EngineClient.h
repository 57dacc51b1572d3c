#pragma once
// One client of the real engine, connected by ProgID as the toolbar and the configuration manager
// connect: PopupInstance with the client's window and kind, calls on the shared Popup by name, and
// Release with the same window and kind. The engine suite also drives the controller call by call.
#include "Automation.h"

#include <string>
#include <string_view>

namespace velmora::winetest {

enum EngineClientKind : LONG { kToolbarClient = 1, kConfigManagerClient = 2, kOtherClient = 3 };
enum EngineEvent : DISPID { kEventKilled = 1, kEventStarted, kEventStopped, kEventPaused, kEventReset };
enum KillerStatus : LONG { kStatusStarted = 1, kStatusStopped, kStatusPaused };

class EngineClient {
  public:
    using EventHandler = EventSubscription::Handler;

    // Events of the Popup go to the handler, when one is given.
    explicit EngineClient(EventHandler handler = nullptr);
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;
    ~EngineClient();

    // The controller, and the Popup for this window and kind; subscribes when there is a handler.
    HRESULT Connect(HWND window, LONG kind);
    // A method of the Popup without arguments (StartKiller, StopKiller, PauseKiller, Reset).
    HRESULT Call(const wchar_t* member);
    // A property of the Popup; fallback when it cannot be read.
    LONG LongProperty(const wchar_t* name, LONG fallback);
    std::wstring TextProperty(const wchar_t* name);
    bool ConfigStatus();
    // Gives the client back. The engine may end inside this call, so a failure is expected then.
    HRESULT Release();
    bool Connected() const { return static_cast<bool>(popup_); }

    // One call at a time, for tests of the controller itself.
    HRESULT CreateController();
    // PopupInstance: keeps the Popup a successful call returns (null when it is no object); nType as the
    // engine left it, and its error, when asked.
    HRESULT Instance(LONG hwnd, LONG type, int32_t* typeAfter = nullptr, EXCEPINFO* error = nullptr);
    HRESULT Release(LONG hwnd, LONG type, int32_t* typeAfter = nullptr);
    IDispatch* Controller() const { return controller_.Get(); }
    IDispatch* Popup() const { return popup_.Get(); }
    void Drop();

  private:
    bool subscribe_;
    EventSubscription events_;
    HWND window_ = nullptr;
    LONG kind_ = 0;
    ComPtr<IDispatch> controller_;
    ComPtr<IDispatch> popup_;
};

// A window handle as the engine's clients pass it: 32 bits.
LONG HandleArg(HWND window);
// The engine's fixed texts are 8-bit; automation wants them wide.
std::wstring Wide(std::string_view text);

}  // namespace velmora::winetest
