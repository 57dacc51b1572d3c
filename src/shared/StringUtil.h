#pragma once
// Small string helpers over UTF-8 text.
#include <string>
#include <string_view>

namespace velmora {

// Upper case of the ASCII letters only: for names that are ASCII by definition (HTML tags, key names).
std::string ToUpper(std::string_view text);
// Letter-case-blind for every script that has letter case (simple case folding), exact for everything
// else; malformed bytes compare as themselves.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
std::string Trim(std::string_view text);
// The text up to, not including, its first NUL; the whole text when it has none.
std::string_view UpToNul(std::string_view text);

}  // namespace velmora
