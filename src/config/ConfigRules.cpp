#include "config/ConfigRules.h"

#include <cmath>
#include <cstdlib>

#include "shared/AutomationError.h"
#include "shared/Conversions.h"
#include "shared/StringUtil.h"

namespace velmora::config {

int32_t SpeedToInterval(int32_t speed) {
    if (speed < 1 || speed > 10) return 1000;
    return 2200 - 200 * speed;
}

int32_t IntervalToSpeed(int32_t interval) {
    for (int32_t speed = 1; speed <= 10; ++speed) {
        if (SpeedToInterval(speed) == interval) return speed;
    }
    return 6;
}

std::string MillisecondsToSecondsText(int32_t milliseconds) {
    const int64_t value = milliseconds;
    const int64_t magnitude = std::llabs(value);
    std::string text = std::to_string(magnitude / 1000);
    if (value < 0) text.insert(text.begin(), '-');
    int64_t fraction = magnitude % 1000;
    if (fraction != 0) {
        std::string digits = std::to_string(1000 + fraction).substr(1);
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text;
}

int32_t SecondsTextToMilliseconds(const std::string& seconds) {
    const int64_t whole = ToLong(SettingValue(seconds));
    const int64_t product = whole * 1000;
    if (product > INT32_MAX || product < INT32_MIN) throw AutomationError(kOverflow, "");
    return static_cast<int32_t>(product);
}

std::string SiteOfAddress(std::string_view address) {
    // Position 8 counted from 1 is index 7: the search starts after "http://".
    if (address.size() <= 7) return std::string(address);
    const size_t slash = address.find('/', 7);
    if (slash == std::string_view::npos) return std::string(address);
    return std::string(address.substr(0, slash));
}

bool ListContains(const ListBox& list, std::string_view text) {
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (EqualsNoCase(list.Item(i), text)) return true;
    }
    return false;
}

}  // namespace velmora::config
