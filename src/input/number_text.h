#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace huva {

// The classes of the characters of the dot file and of number texts: white
// space is blank, tab, line feed, vertical tab, form feed and carriage return,
// digits are '0' to '9', and a number's point, signs and exponent letters
// ('e', 'E') have their own classes. Every other character, bytes 128 to 255
// included, is OTHER.
enum class CharClass : std::uint8_t { OTHER, WHITE, DIGIT, POINT, MINUS, PLUS, EXPONENT };
inline constexpr std::array<CharClass, 256> CHARACTER_CLASSES = [] {
  std::array<CharClass, 256> classes{};
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
    classes[static_cast<unsigned char>(c)] = CharClass::WHITE;
  }
  for (char c = '0'; c <= '9'; ++c) classes[static_cast<unsigned char>(c)] = CharClass::DIGIT;
  classes['.'] = CharClass::POINT;
  classes['-'] = CharClass::MINUS;
  classes['+'] = CharClass::PLUS;
  classes['e'] = classes['E'] = CharClass::EXPONENT;
  return classes;
}();
constexpr CharClass classOf(char c) { return CHARACTER_CLASSES[static_cast<unsigned char>(c)]; }
constexpr bool isWhiteSpace(char c) { return classOf(c) == CharClass::WHITE; }
constexpr bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Every value HUVA takes in, a dot file's number or the fudge factor, stays
// below this magnitude, so that the scene's arithmetic cannot overflow.
inline constexpr double VALUE_LIMIT = 1e150;
// A plain decimal (no exponent) shorter than this many characters has at
// most VALUE_LIMIT_DIGITS - 1 digits before its point, so its value, once
// read and rounded, is at most 10^(VALUE_LIMIT_DIGITS - 1) and cannot reach
// the limit; only longer texts need converting to be judged. (A text of 150
// nines reads as exactly 1e150.)
inline constexpr std::size_t VALUE_LIMIT_DIGITS = 150;
namespace detail {
constexpr double powerOfTen(std::size_t n) {
  double value = 1.0;
  for (std::size_t i = 0; i < n; ++i) value *= 10.0;
  return value;
}
}  // namespace detail
// The product above is within a few units in the last place of the power, far
// inside the factor of ten between the two bounds.
static_assert(detail::powerOfTen(VALUE_LIMIT_DIGITS - 1) * 2 < VALUE_LIMIT,
              "a plain decimal of VALUE_LIMIT_DIGITS - 1 digits must stay below the limit");
static_assert(detail::powerOfTen(VALUE_LIMIT_DIGITS) > VALUE_LIMIT / 2,
              "VALUE_LIMIT_DIGITS must follow VALUE_LIMIT");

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

// Whether `text` is a number as the readers accept it and the dot file takes
// it: an optional sign, digits with at most one point (at least one digit),
// an optional exponent (e or E, an optional sign, digits).
bool isDecimalText(std::string_view text);

// The value of such a number (a magnitude too small for a double reads as
// 0, too large as an infinity), or nothing for any other text.
std::optional<double> readDecimal(std::string_view text);

}  // namespace huva
