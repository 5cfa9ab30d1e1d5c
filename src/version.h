#pragma once

#include <string_view>

namespace huva {

// The program's version, as --version and every scene's header give it.
inline constexpr std::string_view HUVA_VERSION = "2.0d";

}  // namespace huva
