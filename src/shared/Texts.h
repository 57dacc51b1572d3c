#pragma once
// Fixed texts shared by every program; the store's names live in Schema.h.
#include <string_view>

namespace velmora::texts {

inline constexpr std::string_view kTrue = "True";
inline constexpr std::string_view kFalse = "False";

// Why a server refuses an address a client handed it.
inline constexpr std::string_view kUrlEmpty = "The address is empty";
inline constexpr std::string_view kUrlTooLong = "The address is longer than 2083 characters";
inline constexpr std::string_view kUrlEmbeddedNul = "The address holds a NUL character";
inline constexpr std::string_view kUrlNotUrl = "The text is not an address";

}  // namespace velmora::texts
