// Fuzz target: any bytes as text from outside (UTF-8, malformed or not) through the letter-case-blind
// comparison, the log line and the search query. Broken: a comparison that is not reflexive or symmetric,
// an equal pair that is not a prefix both ways, a log line or query with a byte beyond ASCII, a log line
// of well-formed text that does not read back, an ASCII line that is not written again as it stands.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

#include "FuzzCheck.h"
#include "shared/LogLine.h"
#include "shared/StringUtil.h"
#include "shared/Utf8.h"
#include "toolbar/SearchBox.h"

namespace {

using namespace velmora;

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

bool IsWellFormed(const std::string& text) {
    for (size_t pos = 0; pos < text.size();) {
        const Utf8Step step = DecodeUtf8(text, pos);
        if (step.value >= kMalformedBase) return false;
        pos += step.length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string a = input.ConsumeRandomLengthString(256);
    const std::string b = input.ConsumeRemainingBytesAsString();

    FUZZ_CHECK(EqualsNoCase(a, a));
    // A text cut inside a character is no prefix of the whole character; well-formed text always is.
    if (IsWellFormed(a)) FUZZ_CHECK(StartsWithNoCase(a + b, a));
    const bool equal = EqualsNoCase(a, b);
    FUZZ_CHECK(equal == EqualsNoCase(b, a));
    if (equal) FUZZ_CHECK(StartsWithNoCase(a, b) && StartsWithNoCase(b, a));

    for (const std::string& text : {a, b}) {
        const std::string line = EncodeLogLine(text);
        FUZZ_CHECK(IsAscii(line));
        if (IsWellFormed(text)) FUZZ_CHECK(DecodeLogLine(line) == text);
        if (IsAscii(text)) FUZZ_CHECK(EncodeLogLine(DecodeLogLine(text)) == text);
        FUZZ_CHECK(IsAscii(toolbar::EncodeSearchQuery(text)));
    }
    return 0;
}
