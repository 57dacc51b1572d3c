#pragma once
// The desk band's answers to the browser: its window, the band information, the focus, and the order
// of the steps of siting and closing.
#include <cstdint>
#include <string>

#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar {

// Bits of the band information mask.
enum BandInfoMask : uint32_t {
    kMinSize = 0x1,
    kMaxSize = 0x2,
    kIntegral = 0x4,
    kActual = 0x8,
    kTitle = 0x10,
    kModeFlags = 0x20,
    kBackgroundColor = 0x40,
};

struct BandPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The fields of the band information that the band writes; the caller's other fields stay.
struct BandInfo {
    uint32_t mask = 0;
    // The screen's DPI, given by the caller: the sizes are in its pixels (a DPI-aware browser lays the band
    // out in them).
    int32_t dpi = 96;
    BandPoint minSize;
    BandPoint maxSize;
    BandPoint integral;
    BandPoint actual;
    std::wstring title;
    uint32_t modeFlags = 0;
    bool titleWritten = false;
};

class Band {
  public:
    explicit Band(BandParts& parts) : parts_(parts) {}

    // hasSite is false when the browser lets go of the band.
    void SetSite(bool hasSite);
    void CloseDW();
    void ShowDW(bool show);
    // The toolbar window made its controls after siting (it does so once the browser is idle): the search
    // box is tracked for the focus and the toolbar's menus get their marks now, once each.
    void ControlsCreated();
    // Writes the fields of info->mask; a null info is left alone.
    static void GetBandInfo(BandInfo* info);

    uint64_t GetWindow() const { return m_bandWindow; }
    uint64_t ParentWindow() const { return m_parentWindow; }
    bool HasFocusIO() const { return m_hasFocus; }
    // The callback's view: true while the band does not hold the focus.
    bool CallbackHasFocus() const { return !m_hasFocus; }
    void OnFocus(bool focused);
    bool Sited() const { return m_windowLoaded; }

  private:
    BandParts& parts_;
    uint64_t m_parentWindow = 0;
    uint64_t m_bandWindow = 0;
    bool m_hasFocus = false;
    bool m_windowLoaded = false;
    bool m_focusTracked = false;
    bool m_menuMarksInstalled = false;
};

}  // namespace velmora::toolbar
