/*
 * Creates a script shaping cache for each system UI font and each page font. It selects the font
 * into a memory DC and asks for its font properties, then leaves each cache unfreed. SystemFonts
 * collects what the stock objects and system parameters report, skipping any query that fails.
 * HoldShapingCaches feeds that list, then the page fonts, through HoldCache.
 */
#include "ShapingCaches.h"

#include <usp10.h>

#include "shared/win32/Handles.h"

namespace velmora::browser {

namespace {

// The fonts the system's controls draw in: stock fonts, the window frame's and the icon titles'.
std::vector<LOGFONTW> SystemFonts() {
    std::vector<LOGFONTW> fonts;
    for (const int stock : {DEFAULT_GUI_FONT, SYSTEM_FONT, ANSI_VAR_FONT}) {
        LOGFONTW font{};
        if (GetObjectW(GetStockObject(stock), sizeof(font), &font) == sizeof(font)) fonts.push_back(font);
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        fonts.insert(fonts.end(), {metrics.lfCaptionFont, metrics.lfSmCaptionFont, metrics.lfMenuFont,
                                   metrics.lfStatusFont, metrics.lfMessageFont});
    }
    LOGFONTW iconTitle{};
    if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(iconTitle), &iconTitle, 0)) {
        fonts.push_back(iconTitle);
    }
    return fonts;
}

void HoldCache(HDC dc, const LOGFONTW& font) {
    const win32::UniqueGdiObject object(CreateFontIndirectW(&font));
    // A font that cannot be created is skipped and the rest still get their caches.
    if (!object) return;
    const HGDIOBJ old = SelectObject(dc, object.Get());
    // Never freed: the cache must outlive every browser thread.
    SCRIPT_CACHE cache = nullptr;
    SCRIPT_FONTPROPERTIES properties{};
    properties.cBytes = sizeof(properties);
    // With cache starting null, this call creates the font's cache as a side effect; the
    // properties themselves are not used.
    ScriptGetFontProperties(dc, &cache, &properties);
    // The old font is restored before object is destroyed, because a font still selected into a DC
    // cannot be deleted.
    SelectObject(dc, old);
}

}  // namespace

void HoldShapingCaches(const std::vector<LOGFONTW>& pageFonts) {
    const win32::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc) return;
    for (const LOGFONTW& font : SystemFonts()) HoldCache(dc.Get(), font);
    for (const LOGFONTW& font : pageFonts) HoldCache(dc.Get(), font);
}

}  // namespace velmora::browser
