#include "shared/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace velmora {
namespace {

struct Folding {
    uint32_t from;
    uint32_t to;
};

constexpr Folding kFoldings[] = {
#include "shared/CaseFoldTable.inc"
};

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

Utf8Step Malformed(unsigned char byte) {
    return {kMalformedBase + byte, 1};
}

}  // namespace

Utf8Step DecodeUtf8(std::string_view text, size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return {lead, 1};
    size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;  // the smallest value of this length: anything below is overlong
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return Malformed(lead);
    }
    if (text.size() - pos < length) return Malformed(lead);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(next)) return Malformed(lead);
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return Malformed(lead);
    return {value, length};
}

size_t PreviousCharacter(std::string_view text, size_t pos) {
    // A character takes at most four bytes: the nearest start from which one step ends exactly at pos.
    for (size_t back = 2; back <= 4 && back <= pos; ++back) {
        if (!IsContinuation(static_cast<unsigned char>(text[pos - back + 1]))) break;
        const Utf8Step step = DecodeUtf8(text, pos - back);
        if (step.value < kMalformedBase && step.length == back) return pos - back;
    }
    return pos - 1;
}

size_t CountCharacters(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos += DecodeUtf8(text, pos).length) ++count;
    return count;
}

char32_t FoldCase(char32_t value) {
    if (value < 0x80) return (value >= 'A' && value <= 'Z') ? value + ('a' - 'A') : value;
    const auto* end = std::end(kFoldings);
    const auto* found = std::lower_bound(std::begin(kFoldings), end, value,
                                         [](const Folding& f, char32_t v) { return f.from < v; });
    return found != end && found->from == value ? found->to : value;
}

}  // namespace velmora
