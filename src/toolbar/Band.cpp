#include "toolbar/Band.h"

namespace velmora::toolbar {
namespace {

// A step of siting or closing that fails is skipped and the next one runs.
template <typename Action>
bool Step(Action step) {
    try {
        step();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void Band::SetSite(bool hasSite) {
    if (!hasSite) {
        Step([&] { parts_.DetachBrowser(); });
        return;
    }
    if (Step([&] { parts_.LoadWindow(); })) m_windowLoaded = true;
    Step([&] { parts_.AttachBrowserFromSite(); });
    // A second siting must not subclass twice: the saved procedure would be our own.
    if (!m_focusTracked && Step([&] { parts_.TrackFocus(); })) m_focusTracked = true;
    if (!m_menuMarksInstalled && Step([&] { parts_.InstallMenuMarks(); })) m_menuMarksInstalled = true;
    Step([&] {
        const uint64_t parent = parts_.SiteWindow();
        m_parentWindow = parent;
        m_bandWindow = parts_.AdoptWindow(parent);
    });
}

void Band::ControlsCreated() {
    if (!m_windowLoaded) return;
    if (!m_focusTracked && Step([&] { parts_.TrackFocus(); })) m_focusTracked = true;
    if (!m_menuMarksInstalled && Step([&] { parts_.InstallMenuMarks(); })) m_menuMarksInstalled = true;
}

void Band::CloseDW() {
    if (m_focusTracked) Step([&] { parts_.UntrackFocus(); });
    m_focusTracked = false;
    if (m_menuMarksInstalled) Step([&] { parts_.RemoveMenuMarks(); });
    m_menuMarksInstalled = false;
    Step([&] { parts_.UnloadWindow(); });
    m_windowLoaded = false;
    // The window is gone; its handle must not be handed out any more.
    m_bandWindow = 0;
    if (m_hasFocus) OnFocus(false);
}

void Band::ShowDW(bool show) {
    if (m_bandWindow != 0) Step([&] { parts_.ShowWindow(m_bandWindow, show); });
}

void Band::GetBandInfo(BandInfo* info) {
    if (info == nullptr) return;
    const uint32_t mask = info->mask;
    if (mask & kMinSize) {
        const int32_t dpi = info->dpi > 0 ? info->dpi : 96;
        info->minSize = {10 * dpi / 96, 22 * dpi / 96};
    }
    if (mask & kMaxSize) info->maxSize = {-1, -1};
    if (mask & kIntegral) info->integral = {1, 1};
    if (mask & kActual) info->actual = {0, 0};
    if (mask & kTitle) {
        info->title.clear();
        info->titleWritten = true;
    }
    if (mask & kModeFlags) info->modeFlags = 0;
}

void Band::OnFocus(bool focused) {
    m_hasFocus = focused;
    Step([&] { parts_.ReportFocus(focused); });
}

}  // namespace velmora::toolbar
