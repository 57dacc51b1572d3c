/*
 * Pins down how setting values convert and which automation errors they raise. AutomationError is
 * checked for its standard descriptions and for the text ErrorBoxText builds from them.
 * ParseNumber and IsNumber must agree on which strings are numbers. ToInteger, ToLong and
 * ToBoolean are checked for their results and, on bad input, for the error number they raise.
 * SettingValue's Text gives the string forms.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shared/AutomationError.h"
#include "shared/Conversions.h"

namespace velmora {
namespace {

TEST(AutomationError, CarriesStandardDescriptionsAndFormatsTheErrorBox) {
    struct Case {
        int32_t number;
        const char* description;
    } cases[] = {{5, "Invalid procedure call or argument"},
                 {6, "Overflow"},
                 {9, "Subscript out of range"},
                 {13, "Type mismatch"},
                 {457, "This key is already associated with an element of this collection"}};
    for (const Case& c : cases) {
        AutomationError error(c.number, "StringList");
        EXPECT_EQ(error.Description(), c.description);
        EXPECT_EQ(error.Source(), "StringList");
        // The box text joins number and description, as in "Error: 5 Description: Invalid
        // procedure call or argument".
        EXPECT_EQ(ErrorBoxText(error),
                  "Error: " + std::to_string(c.number) + " Description: " + c.description);
    }
}

TEST(ParseNumber, AcceptsOnlyWholeNumbersWithOptionalBlanksSignDecimalsAndExponent) {
    struct Case {
        const char* text;
        bool isNumber;
        double value;
    } cases[] = {
        {"5000", true, 5000}, {"  -12 ", true, -12},  {"+3.5", true, 3.5}, {".5", true, 0.5}, {"7.", true, 7},
        {"1e3", true, 1000},  {"2.5E-1", true, 0.25}, {"", false, 0},      {"   ", false, 0}, {"-", false, 0},
        {"12px", false, 0},   {"1e", false, 0},       {"1 2", false, 0},   {"50%", false, 0}, {".", false, 0},
        {"0x10", false, 0},   {"True", false, 0},
    };
    for (const Case& c : cases) {
        auto number = ParseNumber(c.text);
        EXPECT_EQ(number.has_value(), c.isNumber) << c.text;
        EXPECT_EQ(IsNumber(c.text), c.isNumber) << c.text;
        // The value is compared only where both sides agree on a number, so a wrong verdict is
        // reported once above and not again here.
        if (number && c.isNumber) {
            EXPECT_DOUBLE_EQ(*number, c.value) << c.text;
        }
    }
}

TEST(ToInteger, RoundsHalvesToEvenAndReportsOverflowAndTypeMismatch) {
    struct Case {
        SettingValue value;
        int32_t expected;  // or the error number when raises
        bool raises;
    } cases[] = {
        {"1000", 1000, false},
        {"2.5", 2, false},
        {"3.5", 4, false},
        {"-2.5", -2, false},
        {"32767", 32767, false},
        {"-32768", -32768, false},
        {"32767.5", 6, true},
        {"32768", 6, true},
        {"99999", 6, true},
        {"abc", 13, true},
        {"", 13, true},
        {SettingValue(true), -1, false},
        {SettingValue(), 0, false},
        {SettingValue(int32_t{40000}), 6, true},
    };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. Results must fit
    // -32768 to 32767, so 32767.5, which rounds to 32768, raises 6 just as 32768 does. True reads
    // as -1.
    for (const Case& c : cases) {
        if (c.raises) {
            try {
                ToInteger(c.value);
                // Reached only when no error was thrown; ADD_FAILURE records the failure and lets
                // the loop go on to the remaining cases.
                ADD_FAILURE() << c.value.Text() << " did not raise";
            } catch (const AutomationError& error) {
                EXPECT_EQ(error.Number(), c.expected) << c.value.Text();
            }
        } else {
            EXPECT_EQ(ToInteger(c.value), c.expected) << c.value.Text();
        }
    }
}

TEST(ToLong, CoversTheThirtyTwoBitRange) {
    EXPECT_EQ(ToLong(SettingValue("2147483647")), 2147483647);
    EXPECT_EQ(ToLong(SettingValue("-2147483648")), INT32_MIN);
    // Halves round to even here too: 0.5 gives 0 and 1.5 gives 2.
    EXPECT_EQ(ToLong(SettingValue("0.5")), 0);
    EXPECT_EQ(ToLong(SettingValue("1.5")), 2);
    // One past INT32_MAX overflows, so the limit is the full 32-bit range rather than ToInteger's.
    EXPECT_THROW(ToLong(SettingValue("2147483648")), AutomationError);
    EXPECT_THROW(ToLong(SettingValue("x")), AutomationError);
}

TEST(ToBoolean, AcceptsTrueFalseInAnyCaseAndNumbers) {
    struct Case {
        SettingValue value;
        bool expected;
    } cases[] = {{"True", true},
                 {"TRUE", true},
                 {"true", true},
                 {"False", false},
                 {"fAlSe", false},
                 {"0", false},
                 {"1", true},
                 {"-1", true},
                 {"0.0", false},
                 {" True ", true},
                 {SettingValue(int32_t{7}), true},
                 {SettingValue(), false}};
    // Any nonzero number is true, whether held as text or as an integer, and blanks around True
    // are ignored.
    for (const Case& c : cases) EXPECT_EQ(ToBoolean(c.value), c.expected) << c.value.Text();
    // Other words and empty text raise Type mismatch instead of defaulting to false.
    for (const char* bad : {"yes", "", "Truth"}) {
        try {
            ToBoolean(SettingValue(bad));
            ADD_FAILURE() << bad;
        } catch (const AutomationError& error) {
            EXPECT_EQ(error.Number(), kTypeMismatch);
        }
    }
}

TEST(SettingValue, TextFormsAreDecimalAndExactBooleans) {
    EXPECT_EQ(SettingValue(int32_t{5000}).Text(), "5000");
    EXPECT_EQ(SettingValue(int32_t{-1}).Text(), "-1");
    EXPECT_EQ(SettingValue(true).Text(), "True");
    EXPECT_EQ(SettingValue(false).Text(), "False");
    // An empty SettingValue reads as 0 and False, yet one holding "" raises Type mismatch in
    // ToInteger and ToBoolean.
    EXPECT_EQ(SettingValue().Text(), "");
}

}  // namespace
}  // namespace velmora
