#pragma once
// The tray icon: adds, changes and removes it, and plays its animation on a timer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigPorts.h"

namespace velmora::config {

// Flags of the icon record: a callback message, an icon and a tip are given.
inline constexpr uint32_t kNotifyFlags = 7;
inline constexpr uint32_t kNotifyIconId = 1;
inline constexpr size_t kTipBytes = 64;

class ShellNotification {
  public:
    ShellNotification(NotifyIconShell& shell, TimerFactory& timers, TraySubclass& subclass,
                      uint32_t recordSize);
    ShellNotification(const ShellNotification&) = delete;
    ShellNotification& operator=(const ShellNotification&) = delete;
    // Termination: the icon goes, the animation stops, the window procedure is detached.
    ~ShellNotification();

    std::string ToolTip;

    void InitShellNotify(WindowHandle lgHwnd, uint32_t lgCallBackMsg);
    void AddIcon(Picture pPic);
    void RemoveIcon();
    // pPics are the frames, the last slot never shown; lngInterval in milliseconds.
    void AnimateIcon(const std::vector<Picture>& pPics, int32_t lngInterval, int32_t lngPicsPerCycle,
                     WindowHandle hwndOwner);

    bool IconAdded() const { return m_bIconAdded; }
    bool Animating() const { return m_lngPicsPerCycle > 0; }
    // The record as it is sent for a picture.
    NotifyIconRecord Record(Picture picture) const;

  private:
    void ModifyIcon(Picture pPic);
    void m_tmrAni_TimerFired();

    NotifyIconShell& shell_;
    TimerFactory& timers_;
    TraySubclass& subclass_;
    uint32_t recordSize_;
    bool m_bIconAdded = false;
    Picture m_oPic = Picture::None;
    std::vector<Picture> m_aPics;
    int32_t m_lngPicsPerCycle = 0;
    int32_t m_lngFrame = 0;
    std::unique_ptr<Timer> m_tmrAni;
    WindowHandle lgHwnd = 0;
    uint32_t lgCallBackMsg = 0;
};

// What the tray window procedure does with one message.
enum class TrayAction {
    PassOn,      // to the previous window procedure
    Swallow,     // return 0
    ShowWindow,  // show the settings window, return 0
    ShowMenu,    // foreground, tray menu, return 0
    Detach,      // detach the procedure, return 0
};

inline constexpr uint32_t kTrayCallbackMessage = 0x401;
inline constexpr intptr_t kMouseDoubleClick = 0x203;
inline constexpr intptr_t kMouseRightUp = 0x205;
inline constexpr uint32_t kNonClientDestroy = 0x82;

TrayAction DecideTrayMessage(WindowHandle hwnd, uint32_t uMsg, intptr_t lParam, WindowHandle configHwnd);

}  // namespace velmora::config
