/*
 * Converts setting values and texts to numbers and Booleans under automation rules. ParseNumber
 * checks the whole trimmed text against its grammar by hand and only then hands it to strtod.
 * ToInteger and ToLong share ToRoundedNumber, which turns each kind of value into a double, and
 * each then applies its own range check. ToBoolean matches the True/False names itself and
 * otherwise falls back to ParseNumber. Every failure throws AutomationError.
 */
#include "shared/Conversions.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "shared/AutomationError.h"
#include "shared/StringUtil.h"
#include "shared/Texts.h"

namespace velmora {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t SkipDigits(std::string_view text, size_t pos) {
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos;
}

[[noreturn]] void ThrowConversion(int32_t number) {
    throw AutomationError(number, "");
}

double ToRoundedNumber(const SettingValue& value) {
    if (value.IsEmpty()) return 0;  // an empty value converts to 0, as automation does
    if (value.IsInteger()) return value.AsInteger();
    if (value.IsBoolean()) return value.AsBoolean() ? -1 : 0;
    if (value.IsText()) {
        // Only numeric text is rounded here: "2.5" gives 2 and "3.5" gives 4. Other text falls
        // through to Type mismatch.
        if (auto number = ParseNumber(value.AsText())) return RoundHalfEven(*number);
    }
    ThrowConversion(kTypeMismatch);
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    std::string_view core = text.substr(begin, end - begin);

    size_t pos = 0;
    if (pos < core.size() && (core[pos] == '+' || core[pos] == '-')) ++pos;
    size_t intEnd = SkipDigits(core, pos);
    // Integer and fraction digits count together, so ".5" and "5." pass while "." or a bare sign
    // do not.
    size_t digits = intEnd - pos;
    pos = intEnd;
    if (pos < core.size() && core[pos] == '.') {
        size_t fracEnd = SkipDigits(core, pos + 1);
        digits += fracEnd - pos - 1;
        pos = fracEnd;
    }
    if (digits == 0) return std::nullopt;
    if (pos < core.size() && (core[pos] == 'e' || core[pos] == 'E')) {
        size_t expPos = pos + 1;
        if (expPos < core.size() && (core[expPos] == '+' || core[expPos] == '-')) ++expPos;
        size_t expEnd = SkipDigits(core, expPos);
        if (expEnd == expPos) return std::nullopt;
        pos = expEnd;
    }
    // Any leftover character, such as the inner blank of "1 2" or a second dot, rejects the whole
    // text.
    if (pos != core.size()) return std::nullopt;
    // strtod needs a terminated buffer; the text has been checked, so any locale-free parse will do.
    std::string buffer(core);
    return std::strtod(buffer.c_str(), nullptr);
}

bool IsNumber(std::string_view text) {
    return ParseNumber(text).has_value();
}

double RoundHalfEven(double value) {
    return std::nearbyint(value);
}

int16_t ToInteger(const SettingValue& value) {
    double number = ToRoundedNumber(value);
    // A negated range test, so an infinite result such as "1e999" also reports Overflow; 32767.4
    // has already rounded to 32767 and passes.
    if (!(number >= -32768.0 && number <= 32767.0)) ThrowConversion(kOverflow);
    return static_cast<int16_t>(number);
}

int32_t ToLong(const SettingValue& value) {
    double number = ToRoundedNumber(value);
    if (!(number >= -2147483648.0 && number <= 2147483647.0)) ThrowConversion(kOverflow);
    return static_cast<int32_t>(number);
}

bool ToBoolean(const SettingValue& value) {
    if (value.IsEmpty()) return false;
    if (value.IsBoolean()) return value.AsBoolean();
    if (value.IsInteger()) return value.AsInteger() != 0;
    if (value.IsText()) {
        const std::string& text = value.AsText();
        // Only the name match uses Trim; ParseNumber strips its own blanks.
        std::string trimmed = Trim(text);
        if (EqualsNoCase(trimmed, texts::kTrue)) return true;
        if (EqualsNoCase(trimmed, texts::kFalse)) return false;
        // No rounding here: "0.0" is false and "0.4" is true.
        if (auto number = ParseNumber(text)) return *number != 0;
    }
    ThrowConversion(kTypeMismatch);
}

}  // namespace velmora
