#pragma once

#include <array>
#include <string_view>

namespace huva {

// White space of the dot file and of number texts: blank, tab, line feed,
// vertical tab, form feed and carriage return; nothing else.
inline constexpr std::array<bool, 256> WHITE_SPACE = [] {
  std::array<bool, 256> white{};
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) white[static_cast<unsigned char>(c)] = true;
  return white;
}();
constexpr bool isWhiteSpace(char c) { return WHITE_SPACE[static_cast<unsigned char>(c)]; }
constexpr bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Converts the longest beginning of `text` that forms a decimal number:
// optional white space, an optional sign, digits with an optional '.', and an
// optional exponent. A text without such a beginning gives 0. No hexadecimal
// forms and no "inf" or "nan" words; '.' is the decimal point in every locale.
// Too large a magnitude gives an infinity, too small a zero, as strtod does.
double parseLeadingDouble(std::string_view text);

// Converts the field of `text` that starts at `at` and runs to the next white
// space or the end, exactly as parseLeadingDouble converts the field's text,
// and returns where the field ends.
std::size_t convertField(std::string_view text, std::size_t at, double& value);

}  // namespace huva
