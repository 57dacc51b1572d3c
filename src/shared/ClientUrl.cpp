/*
 * Checks an address from a client in a fixed order: empty, too long, an embedded NUL, then no
 * scheme or a control character. The first fault found is returned as a UrlFault. RequireClientUrl
 * turns that fault into an error with code 5.
 */
#include "shared/ClientUrl.h"

#include "shared/AutomationError.h"
#include "shared/Texts.h"

namespace velmora {
namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSchemeChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// A single letter before ':' is a drive, not a scheme.
bool HasScheme(std::string_view url) {
    const size_t colon = url.find(':');
    // A colon at index 0 or 1 is rejected. This turns away ":x", and also "C:\page.htm", where the
    // colon is at index 1.
    if (colon == std::string_view::npos || colon < 2 || !IsLetter(url.front())) return false;
    for (size_t i = 1; i < colon; ++i) {
        if (!IsSchemeChar(url[i])) return false;
    }
    return true;
}

// Characters, not bytes: the text is UTF-8, whose continuation bytes carry no character of their own.
size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (const char c : text) {
        // Only bytes of the form 10xxxxxx are skipped. For example, "é" is two bytes but counts as
        // one character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

UrlFault CheckClientUrl(std::string_view url) {
    if (url.empty()) return UrlFault::Empty;
    if (CharacterCount(url) > kMaxUrlLength) return UrlFault::TooLong;
    // NUL is also a control character, so it is tested before the control-character loop to get
    // its own fault.
    if (url.find('\0') != std::string_view::npos) return UrlFault::EmbeddedNul;
    if (!HasScheme(url)) return UrlFault::NotUrl;
    for (const char c : url) {
        // The whole address is scanned, and bytes from 0x80 up pass this test.
        if (IsControl(c)) return UrlFault::NotUrl;
    }
    return UrlFault::None;
}

std::string_view UrlFaultText(UrlFault fault) {
    switch (fault) {
        case UrlFault::None:
            return {};
        case UrlFault::Empty:
            return texts::kUrlEmpty;
        case UrlFault::TooLong:
            return texts::kUrlTooLong;
        case UrlFault::EmbeddedNul:
            return texts::kUrlEmbeddedNul;
        case UrlFault::NotUrl:
            return texts::kUrlNotUrl;
    }
    // This line is reached only for a value outside the enum's listed cases.
    return texts::kUrlNotUrl;
}

void RequireClientUrl(std::string_view url, const std::string& source) {
    const UrlFault fault = CheckClientUrl(url);
    if (fault != UrlFault::None) {
        throw AutomationError(kInvalidProcedureCall, source, std::string(UrlFaultText(fault)));
    }
}

}  // namespace velmora
