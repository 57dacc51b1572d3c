#pragma once
// The Velmtime timer on window timers: ticks arrive through the owner window's thread's message loop
// (a thread timer when there is no owner).
#include "platform/Timer.h"
#include "shared/win32/WinInclude.h"

namespace velmora::engine::server {

class Win32Timer final : public Timer {
  public:
    Win32Timer() = default;
    Win32Timer(const Win32Timer&) = delete;
    Win32Timer& operator=(const Win32Timer&) = delete;
    ~Win32Timer() override { StopTimer(); }

    void SetInterval(int32_t milliseconds) override { interval_ = milliseconds; }
    int32_t Interval() const override { return interval_; }
    void StartTimer(WindowHandle hwndOwner) override;
    void StopTimer() override;
    void SetFiredHandler(FiredHandler handler) override { handler_ = std::move(handler); }

  private:
    static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
    void Fire();

    int32_t interval_ = 0;
    FiredHandler handler_;
    HWND owner_ = nullptr;
    UINT_PTR id_ = 0;
};

class Win32TimerFactory final : public TimerFactory {
  public:
    std::unique_ptr<Timer> CreateTimer() override { return std::make_unique<Win32Timer>(); }
};

}  // namespace velmora::engine::server
