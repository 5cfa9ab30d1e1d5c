#pragma once

#include <string>
#include <string_view>

namespace huva::fuzz {

// Checks the scene text after its preamble: every number is written in fixed
// point with exactly `precision` decimals (no point at all for 0), and no
// "nan" or "inf" appears. Returns a description of the first fault, or an
// empty string.
std::string findNumberFault(std::string_view body, int precision);

}  // namespace huva::fuzz
