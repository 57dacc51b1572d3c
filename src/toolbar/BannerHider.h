#pragma once
// Banner hiding: the banner sizes in use, the on/off switch, and the scan of a completed document that
// hides tables and images of a banner size and collapses inline frames of one.
#include <cstdint>
#include <optional>
#include <vector>

#include "toolbar/ModuleState.h"
#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar {

struct BannerSize {
    int16_t width = 0;
    int16_t height = 0;
    friend bool operator==(const BannerSize&, const BannerSize&) = default;
};

// Of a large document only the first 252 and the last 74 elements are looked at.
inline constexpr int32_t kScanThreshold = 325;
inline constexpr int32_t kScanHeadEnd = 250;
inline constexpr int32_t kScanTail = 75;

class BannerHider {
  public:
    BannerHider(RegistryStore& store, ModuleState& state) : store_(store), state_(state) {}

    void LoadBanners();
    // Done, or why the switch was not saved (Denied: this process may not write the store).
    StoreStatus SaveStopAds();
    void ScanDocument(Browser& browser, MessagePump& pump);

    // Nothing until LoadBanners has found "chkStopAds".
    const std::optional<std::vector<BannerSize>>& Sizes() const { return m_bannerSizes; }

    // True when a property read from the document equals the number in pixels.
    static bool SameSize(const DomValue& value, int16_t pixels);

  private:
    void HideIfBanner(DocumentElement& element);

    RegistryStore& store_;
    ModuleState& state_;
    std::optional<std::vector<BannerSize>> m_bannerSizes;
};

}  // namespace velmora::toolbar
