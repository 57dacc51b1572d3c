// Fuzz target: banner hiding over a document built from the fuzzer's bytes: up to four banner sizes in use
// (or none, or no size list at all), and elements around the 325-element threshold with any tag, missing
// properties, numbers (huge, not a number) and texts. Checked against a model of the rules: exactly the
// tables and images of a size in use are hidden, exactly the inline frames of one lose their width, and
// the middle of a large document is never touched.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "FuzzCheck.h"
#include "fakes/ToolbarFakes.h"
#include "shared/Conversions.h"
#include "shared/Schema.h"
#include "shared/StringUtil.h"

namespace {

using namespace velmora;
using toolbar::BannerSize;
using toolbar::DomValue;

DomValue Property(FuzzedDataProvider& input, const std::vector<BannerSize>& sizes, bool width) {
    const auto pickSize = [&]() -> int16_t {
        if (sizes.empty()) return 0;
        const BannerSize& size = sizes[input.ConsumeIntegralInRange<size_t>(0, sizes.size() - 1)];
        return width ? size.width : size.height;
    };
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            return std::monostate{};  // the element has no such property
        case 1:
            return static_cast<double>(pickSize());
        case 2:
            return std::to_string(pickSize());  // a table's attribute text
        case 3: {
            constexpr double kOdd[] = {std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -0.0,
                                       1e300,
                                       60.5,
                                       65536.0 + 60,
                                       -32769.0};
            return kOdd[input.ConsumeIntegralInRange<size_t>(0, std::size(kOdd) - 1)];
        }
        case 4:
            return input.ConsumeFloatingPoint<double>();
        default:
            return input.ConsumeRandomLengthString(24);
    }
}

// The model: a property equals a size when it is that number, or a text that reads as that number.
bool Equals(const DomValue& value, int16_t pixels) {
    if (const double* number = std::get_if<double>(&value)) return *number == pixels;
    if (const std::string* text = std::get_if<std::string>(&value)) {
        auto number = ParseNumber(*text);
        return number && *number == pixels;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    fakes::ToolbarFixture fx;
    const std::string banners(schema::kBannersKey);
    const int sizeCount = input.ConsumeIntegralInRange<int>(-1, 4);  // -1: "chkStopAds" missing, no list
    if (sizeCount >= 0) fx.SetText(std::string(schema::kSettingsKey), "chkStopAds", "True");
    for (int n = 1; n <= sizeCount; ++n) {
        fx.AddBanner(n, std::to_string(input.ConsumeIntegral<int16_t>()),
                     std::to_string(input.ConsumeIntegral<int16_t>()), "True");
    }
    fx.toolbar.StartUp();
    fx.state.m_stopAds = true;  // switched on from the menu, if the store had it off
    const auto& loaded = fx.toolbar.Banners().Sizes();
    const std::vector<BannerSize> sizes = loaded ? *loaded : std::vector<BannerSize>{};
    FUZZ_CHECK(loaded.has_value() == (sizeCount >= 0));
    if (loaded) FUZZ_CHECK(sizes.size() == static_cast<size_t>(std::max(sizeCount, 1)));

    // Element counts cluster around the threshold.
    const int32_t n = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(318, 334)
                                          : input.ConsumeIntegralInRange<int32_t>(0, 700);
    constexpr const char* kTags[] = {"TABLE", "IMG", "IFRAME", "table", "Img", "iframe", "DIV", "", "TABLE "};
    for (int32_t i = 0; i < n; ++i) {
        fakes::FakeElement element;
        element.tag = input.remaining_bytes()
                          ? kTags[input.ConsumeIntegralInRange<size_t>(0, std::size(kTags) - 1)]
                          : "IMG";
        if (input.remaining_bytes()) {
            element.height = Property(input, sizes, false);
            element.width = Property(input, sizes, true);
        } else {
            element.height = 0.0;  // the list without a size in use is the pair (0, 0)
            element.width = 0.0;
        }
        fx.browser->elements.push_back(std::move(element));
    }
    const auto before = fx.browser->elements;

    fx.AttachBrowser();
    try {
        fx.toolbar.DocumentComplete();
    } catch (...) {
        std::abort();
    }

    for (int32_t i = 0; i < n; ++i) {
        const fakes::FakeElement& was = before[i];
        const fakes::FakeElement& now = fx.browser->elements[i];
        const std::string tag = ToUpper(was.tag);
        const bool picture = tag == "TABLE" || tag == "IMG";
        const bool inlineFrame = tag == "IFRAME";
        const bool looked = loaded && (n <= 325 || i <= 251 || i >= n - 74) && (picture || inlineFrame);
        FUZZ_CHECK(now.read == looked);
        bool hidden = false;
        DomValue width = was.width;
        bool collapsed = false;
        if (looked) {
            for (const BannerSize& banner : sizes) {
                if (!Equals(was.height, banner.height) || !Equals(width, banner.width)) continue;
                hidden = hidden || picture;
                if (inlineFrame) {
                    collapsed = true;
                    width = 0.0;
                }
            }
        }
        FUZZ_CHECK(now.visibility == (hidden ? "hidden" : ""));
        FUZZ_CHECK(now.widthSet == collapsed && (!collapsed || now.widthWritten == 0));
    }
    return 0;
}
