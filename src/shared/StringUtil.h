#pragma once
// Small single-byte string helpers; letter case follows the ASCII rules the stored texts use.
#include <string>
#include <string_view>

namespace velmora {

std::string ToUpper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
std::string Trim(std::string_view text);
// The text up to, not including, its first NUL; the whole text when it has none.
std::string_view UpToNul(std::string_view text);

}  // namespace velmora
