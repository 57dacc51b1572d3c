// Text of every script: letter-case-blind comparison, the UTF-8 walk and the log line.
#include <gtest/gtest.h>

#include <string>

#include "shared/LogLine.h"
#include "shared/StringUtil.h"
#include "shared/Utf8.h"

namespace velmora {
namespace {

TEST(CaseBlindText, EqualAndPrefixFoldLetterCaseOfEveryScriptAndNothingElse) {
    const struct Case {
        const char* what;
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"ASCII", "HTTP://Good.Example/", "http://good.example/", true},
        {"Latin with accents", "http://ZÜRICH.example/Ä", "http://zürich.example/ä", true},
        {"an accent is no letter case", "http://zurich.example", "http://zürich.example", false},
        {"Cyrillic", "http://ЖУРНАЛ.рф", "http://журнал.РФ", true},
        {"Greek, final sigma", "ΟΔΟΣ", "οδος", true},
        {"Greek, final and medial sigma", "οδος", "οδοσ", true},
        {"Armenian", "ԱԲԳ", "աբգ", true},
        {"full-width Latin", "ＷＷＷ", "ｗｗｗ", true},
        {"Deseret, beyond the BMP", "𐐀𐐁", "𐐨𐐩", true},
        {"Kelvin sign (3 bytes) and k (1 byte)", "\u212A.example", "k.example", true},
        {"CJK: same length and shape, other text", "http://例え.テスト/", "http://広告.テスト/", false},
        {"CJK: the same", "http://例え.テスト/", "http://例え.テスト/", true},
        {"sharp s is not ss (one character to one)", "straße", "STRASSE", false},
        {"capital sharp s folds to sharp s", "STRAẞE", "straße", true},
        {"dotted capital I keeps its dot", "İ", "i", false},
        {"malformed byte equals itself", "a\xff", "A\xff", true},
        {"malformed bytes differ bytewise", "a\xff", "a\xfe", false},
        {"a cut character is not the character", "\xc3", "\xc3\xa4", false},
        {"overlong A is not A", "\xc1\x81", "A", false},
        {"an encoded surrogate is no character", "\xed\xa0\x80", "\xed\xa0\x80", true},
        {"lengths differ", "abc", "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal);
        EXPECT_EQ(EqualsNoCase(c.b, c.a), c.equal);
        if (c.equal) {
            EXPECT_TRUE(StartsWithNoCase(c.a + "/more", c.b));
            EXPECT_TRUE(StartsWithNoCase(c.b + "ü", c.a));
        }
    }
}

TEST(CaseBlindText, PrefixStopsAtTheEndOfEitherText) {
    const struct Case {
        std::string text;
        std::string prefix;
        bool starts;
    } cases[] = {
        {"http://例え.テスト/ad", "http://例え.テスト/", true},
        {"http://広告.テスト/ad", "http://例え.テスト/", false},
        {"http://k.example/", "http://\u212A", true},  // the prefix has more bytes than it matches
        {"http://ex", "http://example", false},
        {"anything", "", true},
        {"", "a", false},
        {"\xe4\xbe", "\xe4\xbe\x8b", false},  // a text cut inside a character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartsWithNoCase(c.text, c.prefix), c.starts) << c.text << " / " << c.prefix;
    }
}

TEST(Utf8Walk, WellFormedStepsAndMalformedBytesOneByOne) {
    const struct Case {
        std::string text;
        char32_t first;
        size_t length;
    } cases[] = {
        {"A", U'A', 1},
        {"ä", U'ä', 2},
        {"例", U'例', 3},
        {"𐐀", U'𐐀', 4},
        {"\xc0\x80", kMalformedBase + 0xC0, 1},          // overlong NUL
        {"\xe0\x80\x80", kMalformedBase + 0xE0, 1},      // overlong
        {"\xed\xa0\x80", kMalformedBase + 0xED, 1},      // surrogate
        {"\xf4\x90\x80\x80", kMalformedBase + 0xF4, 1},  // beyond U+10FFFF
        {"\xf5\x80\x80\x80", kMalformedBase + 0xF5, 1},
        {"\x80", kMalformedBase + 0x80, 1},      // continuation without a lead
        {"\xe4\xbe", kMalformedBase + 0xE4, 1},  // cut at the end
        {"\xe4"
         "A\x8b",
         kMalformedBase + 0xE4, 1},  // interrupted
    };
    for (const Case& c : cases) {
        const Utf8Step step = DecodeUtf8(c.text, 0);
        EXPECT_EQ(step.value, c.first) << c.text;
        EXPECT_EQ(step.length, c.length) << c.text;
    }
}

TEST(LogLineText, AddressesOfEveryScriptAreWrittenAsAsciiAndReadBackExactly) {
    const struct Case {
        std::string address;
        std::string line;
    } cases[] = {
        {"http://ads.example/pop?a=1&b=%20", "http://ads.example/pop?a=1&b=%20"},  // as earlier versions
        {"http://zürich.example/", "http://z%C3%BCrich.example/"},
        {"http://журнал.рф/", "http://%D0%B6%D1%83%D1%80%D0%BD%D0%B0%D0%BB.%D1%80%D1%84/"},
        {"http://αθήνα.gr/", "http://%CE%B1%CE%B8%CE%AE%CE%BD%CE%B1.gr/"},
        {"http://例え.テスト/", "http://%E4%BE%8B%E3%81%88.%E3%83%86%E3%82%B9%E3%83%88/"},
        {"http://x.example/𐐀", "http://x.example/%F0%90%90%80"},
        // What the address holds as escapes stays escapes: a '%' the reader would take for one of its own
        // is itself escaped.
        {"http://x/?q=%E4%BD%A0", "http://x/?q=%25E4%BD%A0"},
        {"http://x/?q=%25E4%BD%A0", "http://x/?q=%2525E4%BD%A0"},
        {"http://x/?q=%E4%BD%A0例", "http://x/?q=%25E4%BD%A0%E4%BE%8B"},
        {"%E4例", "%E4%E4%BE%8B"},  // a broken escape before a character is no escape
        {"%e4%bd%a0 %C3 %41 %25 100%", "%e4%bd%a0 %C3 %41 %25 100%"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string line = EncodeLogLine(c.address);
        EXPECT_EQ(line, c.line);
        for (const char ch : line) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << line;
        EXPECT_EQ(DecodeLogLine(line), c.address);
    }
}

// Lines written by earlier versions (ASCII, escapes as the browser gave them) read as they stand, except
// escapes of whole characters beyond ASCII in the upper-case hex the log writes; every line, old or new,
// is written again exactly as it reads.
TEST(LogLineText, OldLinesDecodeOnlyWhatWouldBeWrittenTheSameAgain) {
    const struct Case {
        std::string line;
        std::string shown;
    } cases[] = {
        {"http://ads.example/pop", "http://ads.example/pop"},
        {"http://x/a%20b%25c%3F", "http://x/a%20b%25c%3F"},
        {"http://x/?q=%E4%BD%A0", "http://x/?q=你"},         // the same address as the browser shows it
        {"http://x/?q=%e4%bd%a0", "http://x/?q=%e4%bd%a0"},  // lower case: not what the log writes
        {"http://x/?q=%C0%80", "http://x/?q=%C0%80"},        // overlong
        {"http://x/?q=%ED%A0%80", "http://x/?q=%ED%A0%80"},  // a surrogate
        {"http://x/?q=%E4%BD", "http://x/?q=%E4%BD"},        // cut
        {"http://x/?q=%BD%A0", "http://x/?q=%BD%A0"},        // no lead
        {"http://x/?q=%25E4%BD%A0", "http://x/?q=%E4%BD%A0"},
        {"%", "%"},
        {"%2", "%2"},
        {"%25", "%25"},
        {"%2525", "%2525"},
        {"caf\xe9", "caf\xe9"},  // a code-page byte of a line edited by hand is kept as it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeLogLine(c.line), c.shown) << c.line;
        if (c.line.find('\xe9') == std::string::npos) {
            EXPECT_EQ(EncodeLogLine(c.shown), c.line);
        }
    }
}

}  // namespace
}  // namespace velmora
