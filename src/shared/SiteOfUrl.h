#pragma once
// The site of a web address: what "always allow pop-ups from this site" adds to the exclusion list.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shared/ClientUrl.h"

namespace velmora {

// scheme + "://" + host (with its port, without user information) + "/", in lower case; nothing for an
// address without a site: one that fails CheckClientUrl, no "scheme://", an empty host, a file address, or
// a host with characters no host name carries.
std::optional<std::string> SiteOfUrl(std::string_view url);

}  // namespace velmora
