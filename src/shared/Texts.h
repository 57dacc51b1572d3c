#pragma once
// Fixed texts shared by every program; the store's names live in Schema.h.
#include <string_view>

namespace velmora::texts {

inline constexpr std::string_view kTrue = "True";
inline constexpr std::string_view kFalse = "False";

}  // namespace velmora::texts
