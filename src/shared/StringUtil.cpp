#include "shared/StringUtil.h"

#include "shared/Utf8.h"

namespace velmora {
namespace {

char UpperChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Walks a and b together, character by character, until one of them ends or they differ. Folded lengths
// may differ (the Kelvin sign takes three bytes, "k" one), so the texts are never compared by size.
struct FoldedWalk {
    size_t a = 0;
    size_t b = 0;
};

FoldedWalk WalkWhileEqual(std::string_view a, std::string_view b) {
    FoldedWalk at;
    while (at.a < a.size() && at.b < b.size()) {
        const Utf8Step left = DecodeUtf8(a, at.a);
        const Utf8Step right = DecodeUtf8(b, at.b);
        if (FoldCase(left.value) != FoldCase(right.value)) break;
        at.a += left.length;
        at.b += right.length;
    }
    return at;
}

}  // namespace

std::string ToUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperChar(c);
    return result;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    const FoldedWalk end = WalkWhileEqual(a, b);
    return end.a == a.size() && end.b == b.size();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return WalkWhileEqual(text, prefix).b == prefix.size();
}

std::string Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string_view UpToNul(std::string_view text) {
    size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

}  // namespace velmora
