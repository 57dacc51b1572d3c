#include "shared/LogLine.h"

#include "shared/Utf8.h"

namespace velmora {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

// The value of an upper-case hex digit, or -1; lower case is not what this file writes.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte of the two hex digits at pos, or -1.
int HexPairAt(std::string_view text, size_t pos) {
    if (pos + 2 > text.size()) return -1;
    const int high = HexDigit(text[pos]);
    const int low = HexDigit(text[pos + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

size_t SequenceLength(int lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The bytes of one whole character beyond ASCII spelled by "XX%XX..." at pos (just after a '%'); empty
// when there is none. consumed: the characters taken from pos on.
std::string EncodedCharacter(std::string_view text, size_t pos, size_t& consumed) {
    const int lead = HexPairAt(text, pos);
    const size_t length = SequenceLength(lead);
    if (length == 0) return {};
    std::string bytes(1, static_cast<char>(lead));
    size_t at = pos + 2;
    for (size_t i = 1; i < length; ++i, at += 3) {
        if (at >= text.size() || text[at] != '%') return {};
        const int next = HexPairAt(text, at + 1);
        if (next < 0) return {};
        bytes.push_back(static_cast<char>(next));
    }
    const Utf8Step step = DecodeUtf8(bytes, 0);
    if (step.value >= kMalformedBase || step.length != length) return {};
    consumed = at - pos;
    return bytes;
}

// Whether a '%' followed by text[pos...] would be decoded: it starts a character, or it is "%25" whose
// '%' would in turn be decoded.
bool DecodedAfterPercent(std::string_view text, size_t pos) {
    while (text.substr(pos, 2) == "25") pos += 2;
    size_t consumed = 0;
    return !EncodedCharacter(text, pos, consumed).empty();
}

}  // namespace

std::string EncodeLogLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            line += '%';
            line += kUpperHex[c >> 4];
            line += kUpperHex[c & 0x0F];
        } else if (c == '%' && DecodedAfterPercent(text, pos + 1)) {
            line += "%25";
        } else {
            line += static_cast<char>(c);
        }
    }
    return line;
}

std::string DecodeLogLine(std::string_view line) {
    std::string text;
    text.reserve(line.size());
    size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == '%') {
            size_t consumed = 0;
            const std::string character = EncodedCharacter(line, pos + 1, consumed);
            if (!character.empty()) {
                text += character;
                pos += 1 + consumed;
                continue;
            }
            if (line.substr(pos, 3) == "%25" && DecodedAfterPercent(line, pos + 3)) {
                text += '%';
                pos += 3;
                continue;
            }
        }
        text += line[pos++];
    }
    return text;
}

}  // namespace velmora
