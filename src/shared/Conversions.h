#pragma once
// The automation conversion rules that the stored texts were written for.
#include <cstdint>
#include <optional>
#include <string_view>

#include "shared/SettingValue.h"

namespace velmora {

// A text that converts as a whole to a number: optional blanks, an optional sign, digits with an
// optional decimal part and exponent. The empty text is not a number.
std::optional<double> ParseNumber(std::string_view text);
bool IsNumber(std::string_view text);

// Nearest whole number, halves to the even one.
double RoundHalfEven(double value);

// 16- and 32-bit integer conversion: empty (0), integers, Booleans (true is -1) and numeric text; Type
// mismatch (13) for anything else, Overflow (6) outside the range.
int16_t ToInteger(const SettingValue& value);
int32_t ToLong(const SettingValue& value);

// Boolean conversion: empty (false), "True"/"False" in any letter case, or a number (non-zero is true);
// Type mismatch for anything else.
bool ToBoolean(const SettingValue& value);

}  // namespace velmora
