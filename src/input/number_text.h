#pragma once

#include <string_view>

namespace huva {

// White space of the dot file and of number texts: blank, tab, line feed,
// vertical tab, form feed and carriage return; nothing else.
inline bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Converts the longest beginning of `text` that forms a decimal number:
// optional white space, an optional sign, digits with an optional '.', and an
// optional exponent. A text without such a beginning gives 0. No hexadecimal
// forms and no "inf" or "nan" words; '.' is the decimal point in every locale.
// Too large a magnitude gives an infinity, too small a zero, as strtod does.
double parseLeadingDouble(std::string_view text);

}  // namespace huva
