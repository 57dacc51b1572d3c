#pragma once
// The one check of an address that a client hands a server (the engine's members are reachable from a
// browser at low integrity, so from anything a page can get to run there): before a server keeps, logs or
// judges an address, it passes this check or the call is refused.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// The longest address Internet Explorer takes, in characters.
inline constexpr size_t kMaxUrlLength = 2083;

enum class UrlFault {
    None,
    Empty,        // also a missing (null) string, which automation treats as empty
    TooLong,      // more than kMaxUrlLength characters
    EmbeddedNul,  // a NUL inside: every reader would stop there
    NotUrl,       // no scheme ("name:") at its start, or a control character in it
};

// What is wrong with a client's address, or UrlFault::None. An address is a scheme of two or more
// characters (RFC 3986: a letter, then letters, digits, '+', '-', '.'), a ':' and the rest, with no control
// character anywhere; "about:blank" and "javascript:..." are addresses, "C:\page.htm" and "www.x.com" are
// not.
UrlFault CheckClientUrl(std::string_view url);

// The reason as a sentence, for an automation error's description; empty for UrlFault::None.
std::string_view UrlFaultText(UrlFault fault);

// For a member that refuses the call: throws AutomationError kInvalidProcedureCall (5) with the reason as its
// description and source as its source when the address fails CheckClientUrl.
void RequireClientUrl(std::string_view url, const std::string& source);

}  // namespace velmora
