#pragma once
// The site of a web address: what "always allow pop-ups from this site" adds to the exclusion list.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The longest address a browser takes.
inline constexpr size_t kMaxUrlChars = 2083;

// scheme + "://" + host (with its port, without user information) + "/", in lower case; nothing for an
// address without a site: no "scheme://", an empty host, a file address, a host with characters no host
// name carries, or an address over kMaxUrlChars.
std::optional<std::string> SiteOfUrl(std::string_view url);

}  // namespace velmora
