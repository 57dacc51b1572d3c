#pragma once
// Conversions between what the settings window shows and what the store holds, and the small list rules.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/Controls.h"

namespace velmora::config {

// Speed 1 (slowest) to 10 (fastest) and the watcher interval in milliseconds.
int32_t SpeedToInterval(int32_t speed);
int32_t IntervalToSpeed(int32_t interval);

// Milliseconds shown as seconds: "5" for 5000, "2.5" for 2500.
std::string MillisecondsToSecondsText(int32_t milliseconds);
// Seconds typed (rounded half to even) as milliseconds; throws AutomationError for a text that is not a
// number or a result beyond 32 bits.
int32_t SecondsTextToMilliseconds(const std::string& seconds);

// The text up to the first "/" after "http://" (from the eighth character on), or the whole text.
std::string SiteOfAddress(std::string_view address);
// True when an entry equals the text, both in upper case.
bool ListContains(const ListBox& list, std::string_view text);

}  // namespace velmora::config
