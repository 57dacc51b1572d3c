#include "shared/SiteOfUrl.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kFileScheme = "file";

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsUrlAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsUrlDigit(char c) {
    return c >= '0' && c <= '9';
}

// Letters, digits and the marks of host names, IPv6 literals and ports; anything else (blanks, control
// characters, quotes, script) makes an entry that no browser address matches as meant.
bool IsHostChar(char c) {
    return IsUrlAlpha(c) || IsUrlDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%' ||
           c == ':' || c == '[' || c == ']';
}

}  // namespace

std::optional<std::string> SiteOfUrl(std::string_view url) {
    // The address check has seen to the scheme's letters, the length and control characters.
    if (CheckClientUrl(url) != UrlFault::None) return std::nullopt;
    const size_t schemeEnd = url.find(kSchemeEnd);
    if (schemeEnd == std::string_view::npos || schemeEnd != url.find(':')) return std::nullopt;
    const std::string_view scheme = url.substr(0, schemeEnd);
    std::string lowerScheme(scheme);
    std::transform(lowerScheme.begin(), lowerScheme.end(), lowerScheme.begin(), Lower);
    if (lowerScheme == kFileScheme) return std::nullopt;

    const size_t authorityStart = schemeEnd + kSchemeEnd.size();
    const size_t authorityEnd = url.find_first_of("/\\?#", authorityStart);
    std::string_view authority =
        url.substr(authorityStart, authorityEnd == std::string_view::npos ? std::string_view::npos
                                                                          : authorityEnd - authorityStart);
    // "http://trusted.example@other.example/" is a page of other.example.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.empty() || authority.front() == ':') return std::nullopt;
    if (!std::all_of(authority.begin(), authority.end(), IsHostChar)) return std::nullopt;

    std::string site = lowerScheme;
    site += kSchemeEnd;
    for (char c : authority) site += Lower(c);
    site += '/';
    return site;
}

}  // namespace velmora
