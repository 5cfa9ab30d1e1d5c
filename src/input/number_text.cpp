#include "input/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace huva {
namespace {

std::size_t skipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

// Length of the exponent part ("e", optional sign, digits) at `at`, or 0.
std::size_t exponentLength(std::string_view text, std::size_t at) {
  if (at >= text.size() || (text[at] != 'e' && text[at] != 'E')) return 0;
  std::size_t p = at + 1;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  std::size_t end = skipDigits(text, p);
  return end > p ? end - at : 0;
}

// Whether an out-of-range number was too large (rather than too small): its
// first significant digit stands above the units place.
bool overflows(std::string_view number) {
  std::size_t e = number.find_first_of("eE");
  std::string_view mantissa = number.substr(0, e);
  long magnitude = 0;  // decimal place of the first significant digit, units = 0
  std::size_t point = mantissa.find('.');
  std::size_t intDigits = point == std::string_view::npos ? mantissa.size() : point;
  std::size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return false;
  magnitude = first < intDigits ? static_cast<long>(intDigits - first) - 1
                                : -static_cast<long>(first - intDigits);
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = number.substr(e + 1);
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    for (char c : digits) {
      if (exponent < 1000000) exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::size_t MAX_EXACT_POWER = 22;
constexpr std::uint64_t MAX_EXACT_INTEGER = std::uint64_t{1} << 53;

// The digits of a number, read as one integer; it wraps around beyond 19
// digits, where `count` tells that it is of no use.
struct Digits {
  std::uint64_t value = 0;
  std::size_t count = 0;
};

std::size_t takeDigits(std::string_view text, std::size_t at, Digits& digits) {
  const char* const first = text.data() + at;
  const char* const end = text.data() + text.size();
  const char* p = first;
  for (; p != end; ++p) {
    unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    digits.value = digits.value * 10 + digit;
  }
  digits.count += static_cast<std::size_t>(p - first);
  return at + static_cast<std::size_t>(p - first);
}

// The value of a number whose digits, read as one integer m, stand with the
// decimal point moved `power` places (m times 10^power), when that value can
// be had exactly: for at most 19 digits, m up to 2^53 and |power| <= 22, both
// m and 10^|power| are exact doubles, and their product or quotient, rounded
// once, is the correctly rounded value that strtod gives. False for any other
// number, which needs the full conversion.
bool convertShortNumber(const Digits& digits, long power, double& value) {
  if (digits.count > 19 || digits.value > MAX_EXACT_INTEGER) return false;
  if (power < -static_cast<long>(MAX_EXACT_POWER) || power > static_cast<long>(MAX_EXACT_POWER)) {
    return false;
  }
  double m = static_cast<double>(digits.value);
  value = power < 0 ? m / EXACT_POWERS_OF_TEN[-power] : m * EXACT_POWERS_OF_TEN[power];
  return true;
}

// The value of the exponent part ("e", optional sign, digits) of `length`
// characters at `at`, held to at most a million in magnitude: far beyond any
// that convertShortNumber takes.
long exponentValue(std::string_view text, std::size_t at, std::size_t length) {
  std::size_t p = at + 1;
  bool negative = text[p] == '-';
  if (text[p] == '-' || text[p] == '+') ++p;
  long exponent = 0;
  for (; p < at + length; ++p) {
    if (exponent < 1000000) exponent = exponent * 10 + (text[p] - '0');
  }
  return negative ? -exponent : exponent;
}

}  // namespace

double parseLeadingDouble(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && isWhiteSpace(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  std::size_t start = p;
  Digits digits;
  std::size_t intEnd = takeDigits(text, p, digits);
  std::size_t end = intEnd;
  std::size_t fracDigits = 0;
  if (end < text.size() && text[end] == '.') {
    std::size_t fracEnd = takeDigits(text, end + 1, digits);
    fracDigits = fracEnd - (end + 1);
    end = fracEnd;
  }
  if (intEnd == start && fracDigits == 0) return 0.0;
  double value = 0.0;
  std::size_t exponent = exponentLength(text, end);
  long power = -static_cast<long>(fracDigits);
  if (exponent > 0) power += exponentValue(text, end, exponent);
  if (convertShortNumber(digits, power, value)) return negative ? -value : value;
  end += exponent;

  std::string_view number = text.substr(start, end - start);
  auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = overflows(number) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::size_t convertField(std::string_view text, std::size_t at, double& value) {
  // The usual field, "-12.345" or "1.5e-3": one pass reads and converts it.
  std::size_t p = at;
  bool negative = p < text.size() && text[p] == '-';
  if (negative || (p < text.size() && text[p] == '+')) ++p;
  Digits digits;
  p = takeDigits(text, p, digits);
  std::size_t fracDigits = 0;
  if (p < text.size() && text[p] == '.') {
    std::size_t fracStart = p + 1;
    p = takeDigits(text, fracStart, digits);
    fracDigits = p - fracStart;
  }
  long power = -static_cast<long>(fracDigits);
  if (std::size_t exponent = exponentLength(text, p); exponent > 0 && digits.count > 0) {
    power += exponentValue(text, p, exponent);
    p += exponent;
  }
  bool fieldEnds = p == text.size() || isWhiteSpace(text[p]);
  if (fieldEnds && digits.count > 0 && convertShortNumber(digits, power, value)) {
    if (negative) value = -value;
    return p;
  }
  // Any other field is converted as a whole.
  while (p < text.size() && !isWhiteSpace(text[p])) ++p;
  value = parseLeadingDouble(text.substr(at, p - at));
  return p;
}

bool isDecimalText(std::string_view text) {
  std::size_t at = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  std::size_t intEnd = skipDigits(text, at);
  std::size_t end = intEnd;
  if (end < text.size() && text[end] == '.') end = skipDigits(text, end + 1);
  if (intEnd == at && end <= intEnd + 1) return false;  // no digit
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t p = end + 1;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
    std::size_t digitsEnd = skipDigits(text, p);
    if (digitsEnd == p) return false;
    end = digitsEnd;
  }
  return end == text.size();
}

std::optional<double> readDecimal(std::string_view text) {
  if (!isDecimalText(text)) return std::nullopt;
  return parseLeadingDouble(text);
}

}  // namespace huva
