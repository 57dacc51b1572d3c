#include "toolbar/BannerHider.h"

#include "shared/Conversions.h"
#include "shared/Registry.h"
#include "shared/Schema.h"
#include "shared/StringUtil.h"
#include "shared/Texts.h"
#include "toolbar/ToolbarTexts.h"

namespace velmora::toolbar {
namespace {

const std::string kSettings(schema::kSettingsKey);
const std::string kBanners(schema::kBannersKey);

bool IsExactlyTrue(const SettingValue& value) {
    return value.IsText() && value.AsText() == velmora::texts::kTrue;
}

}  // namespace

void BannerHider::LoadBanners() {
    Registry registry(store_);
    SettingValue stopAds;
    if (!registry.Read(schema::kStoreRoot, kSettings, std::string(schema::kChkStopAds), stopAds)) {
        state_.m_stopAds = false;
        return;
    }
    state_.m_stopAds = IsExactlyTrue(stopAds);
    m_bannerSizes = std::vector<BannerSize>{BannerSize{}};

    // A missing Width or Height of a size in use keeps the text read for the previous one; before the
    // first there is none, which converts to nothing.
    SettingValue width{std::string()};
    SettingValue height{std::string()};
    size_t count = 0;
    try {
        for (int32_t n = 1;; ++n) {
            SettingValue use;
            if (!registry.Read(schema::kStoreRoot, kBanners, schema::RowValueName(n, schema::kSuffixUse),
                               use)) {
                break;
            }
            if (!IsExactlyTrue(use)) continue;
            registry.Read(schema::kStoreRoot, kBanners, schema::RowValueName(n, schema::kSuffixWidth), width);
            const bool heightRead = registry.Read(schema::kStoreRoot, kBanners,
                                                  schema::RowValueName(n, schema::kSuffixHeight), height);
            const BannerSize size{ToInteger(width), ToInteger(height)};
            m_bannerSizes->resize(count + 1);
            (*m_bannerSizes)[count] = size;
            ++count;
            if (!heightRead) break;
        }
    } catch (...) {
        m_bannerSizes = std::vector<BannerSize>{BannerSize{}};
    }
}

StoreStatus BannerHider::SaveStopAds() {
    Registry registry(store_);
    return registry.SaveTextStatus(
        schema::kStoreRoot, kSettings, std::string(schema::kChkStopAds),
        std::string(state_.m_stopAds ? velmora::texts::kTrue : velmora::texts::kFalse));
}

bool BannerHider::SameSize(const DomValue& value, int16_t pixels) {
    if (const double* number = std::get_if<double>(&value)) return *number == pixels;
    if (const std::string* text = std::get_if<std::string>(&value)) {
        auto number = ParseNumber(*text);
        return number && *number == pixels;
    }
    return false;
}

void BannerHider::HideIfBanner(DocumentElement& element) {
    const std::string tag = ToUpper(element.TagName());
    const bool picture = tag == texts::kTagTable || tag == texts::kTagImage;
    const bool inlineFrame = tag == texts::kTagInlineFrame;
    if (!picture && !inlineFrame) return;
    for (const BannerSize& size : *m_bannerSizes) {
        try {
            if (!SameSize(element.Height(), size.height) || !SameSize(element.Width(), size.width)) continue;
            if (picture) {
                element.SetStyleVisibility(std::string(texts::kHidden));
            } else {
                element.SetWidth(0);
            }
        } catch (...) {
            // an element lacking the property is no banner of this size
        }
    }
}

void BannerHider::ScanDocument(Browser& browser, MessagePump& pump) {
    if (!m_bannerSizes) return;
    std::unique_ptr<ElementCollection> all;
    int32_t n = 0;
    try {
        auto document = browser.CurrentDocument();
        if (!document) return;
        all = document->All();
        if (!all) return;
        pump.DoEvents();
        n = all->Length();
    } catch (...) {
        return;  // no document yet, or not ready
    }
    bool skip = n > kScanThreshold;
    for (int32_t i = 0; i < n; ++i) {
        try {
            if (auto element = all->Item(i)) HideIfBanner(*element);
        } catch (...) {
        }
        if (skip && i > kScanHeadEnd) {
            i = n - kScanTail;
            skip = false;
        }
    }
}

}  // namespace velmora::toolbar
