// Fuzz target: the automation conversions on any text, and their agreement with each other.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/AutomationError.h"
#include "shared/Conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const velmora::SettingValue value(text);
    const bool number = velmora::IsNumber(text);
    // "Is a number" and the parser must agree.
    if (number != velmora::ParseNumber(text).has_value()) std::abort();
    for (auto convert :
         {+[](const velmora::SettingValue& v) { return static_cast<int64_t>(velmora::ToInteger(v)); },
          +[](const velmora::SettingValue& v) { return static_cast<int64_t>(velmora::ToLong(v)); },
          +[](const velmora::SettingValue& v) { return static_cast<int64_t>(velmora::ToBoolean(v)); }}) {
        try {
            convert(value);
        } catch (const velmora::AutomationError& error) {
            // Only the documented conversion errors may come out.
            if (error.Number() != 6 && error.Number() != 13) std::abort();
        }
    }
    return 0;
}
