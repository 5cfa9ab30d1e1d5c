#include "input/number_text.h"

#include <charconv>
#include <cmath>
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
  std::size_t intEnd = skipDigits(text, p);
  std::size_t end = intEnd;
  std::size_t fracDigits = 0;
  if (end < text.size() && text[end] == '.') {
    std::size_t fracEnd = skipDigits(text, end + 1);
    fracDigits = fracEnd - (end + 1);
    end = fracEnd;
  }
  if (intEnd == start && fracDigits == 0) return 0.0;
  end += exponentLength(text, end);

  std::string_view number = text.substr(start, end - start);
  double value = 0.0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = overflows(number) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

}  // namespace huva
