/*
 * Keeps one tray icon in step with the shell and plays a frame animation on it. InitShellNotify
 * must run first: it stores the window and callback message that every record from Record carries,
 * and hooks the tray window procedure. Add, modify and remove are guarded by m_bIconAdded. The
 * animation timer steps through the frames with ModifyIcon, then restores the picture given to
 * AddIcon.
 */
#include "config/ShellNotification.h"

namespace velmora::config {

ShellNotification::ShellNotification(NotifyIconShell& shell, TimerFactory& timers, TraySubclass& subclass,
                                     uint32_t recordSize)
    : shell_(shell), timers_(timers), subclass_(subclass), recordSize_(recordSize) {}

// The timer is stopped only while an animation runs; nothing is detached for an object that
// InitShellNotify never set up.
ShellNotification::~ShellNotification() {
    if (m_bIconAdded) RemoveIcon();
    if (m_lngPicsPerCycle > 0 && m_tmrAni) m_tmrAni->StopTimer();
    m_tmrAni.reset();
    m_oPic = Picture::None;
    if (lgHwnd != 0) subclass_.DetachTrayProc(lgHwnd);
}

void ShellNotification::InitShellNotify(WindowHandle hwnd, uint32_t callbackMessage) {
    lgHwnd = hwnd;
    lgCallBackMsg = callbackMessage;
    subclass_.AttachTrayProc(hwnd);
}

NotifyIconRecord ShellNotification::Record(Picture picture) const {
    NotifyIconRecord record;
    record.size = recordSize_;
    record.window = lgHwnd;
    record.id = kNotifyIconId;
    record.flags = kNotifyFlags;
    record.callbackMessage = lgCallBackMsg;
    record.icon = picture;
    // The tip always keeps its terminating NUL: a longer text is cut.
    record.tip = ToolTip.substr(0, kTipBytes - 1);
    // Pads with NULs to exactly kTipBytes: a 70-character tip becomes 63 characters and one NUL, a
    // 5-character tip gets 59 NULs.
    record.tip.resize(kTipBytes, '\0');
    return record;
}

void ShellNotification::AddIcon(Picture pPic) {
    if (m_bIconAdded) return;
    m_oPic = pPic;
    shell_.Notify(NotifyAction::Add, Record(pPic));
    // Set even when the shell refused: there may be no notification area yet.
    m_bIconAdded = true;
}

void ShellNotification::RemoveIcon() {
    if (!m_bIconAdded) return;
    shell_.Notify(NotifyAction::Delete, Record(m_oPic));
    m_bIconAdded = false;
}

void ShellNotification::ModifyIcon(Picture pPic) {
    if (!m_bIconAdded) return;
    shell_.Notify(NotifyAction::Modify, Record(pPic));
}

void ShellNotification::AnimateIcon(const std::vector<Picture>& pPics, int32_t lngInterval,
                                    int32_t lngPicsPerCycle, WindowHandle hwndOwner) {
    // Replacing m_tmrAni destroys any earlier timer, so a second call starts again from frame 0.
    // ModifyIcon does nothing while no icon is added.
    m_tmrAni = timers_.CreateTimer();
    m_tmrAni->SetInterval(lngInterval);
    m_tmrAni->SetFiredHandler([this](int32_t) { m_tmrAni_TimerFired(); });
    m_lngPicsPerCycle = lngPicsPerCycle;
    m_lngFrame = 0;
    m_aPics = pPics;
    m_tmrAni->StartTimer(hwndOwner);
}

void ShellNotification::m_tmrAni_TimerFired() {
    const int32_t upperBound = static_cast<int32_t>(m_aPics.size()) - 1;
    // With four pictures the upper bound is 3: three firings show frames 0, 1 and 2, and the
    // fourth ends the animation. An empty vector gives -1 and ends it on the first firing.
    if (m_lngFrame != upperBound && m_lngFrame < upperBound) {
        ModifyIcon(m_aPics[static_cast<size_t>(m_lngFrame)]);
        ++m_lngFrame;
        return;
    }
    // The timer object stays until the next animation or the end: it is running this very handler.
    m_tmrAni->StopTimer();
    m_aPics.clear();
    m_lngPicsPerCycle = 0;
    // Removal comes first because AddIcon returns at once while an icon is added. ModifyIcon never
    // changes m_oPic, so the earlier picture comes back.
    RemoveIcon();
    AddIcon(m_oPic);
}

TrayAction DecideTrayMessage(WindowHandle hwnd, uint32_t uMsg, intptr_t lParam, WindowHandle configHwnd) {
    if (hwnd == configHwnd) {
        if (uMsg != kTrayCallbackMessage) return TrayAction::PassOn;
        if (lParam == kMouseDoubleClick) return TrayAction::ShowWindow;
        if (lParam == kMouseRightUp) return TrayAction::ShowMenu;
        return TrayAction::Swallow;
    }
    return uMsg == kNonClientDestroy ? TrayAction::Detach : TrayAction::PassOn;
}

}  // namespace velmora::config
