// Fuzzes the fixed-point number formatting against printf. The input is a
// double's bytes, a precision and a width with the blank flag; formatFixed must
// give printf's bytes exactly for that double, for the same double with its
// exponent folded into the common path's range (2^-11 up to 2^26), and for
// an exact tie of the precision's decimals built from its mantissa with the
// doubles either side of it: each at every precision from 0 to 10, in the
// four forms the writers use and in the fuzzed width and flag. Nothing may be
// written past the text's spare bytes, and NaN and infinity give no text.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "numeric/fixed_format.h"
#include "scratch_folder.h"

namespace {

constexpr char UNTOUCHED = '#';

void requirePrintfBytes(double value, int precision, bool blankFlag, int width) {
  char written[huva::FIXED_TEXT_MAX + 1];
  std::memset(written, UNTOUCHED, sizeof written);
  const std::size_t count = huva::formatFixed(written, value, precision, blankFlag, width);
  if (!std::isfinite(value)) {
    // Never text: no bytes, which is how a caller tells them.
    huva::fuzz::require(count == 0, "no text for NaN or infinity");
    return;
  }
  char expected[huva::FIXED_TEXT_MAX + 1];
  const int length = std::snprintf(expected, sizeof expected, blankFlag ? "% *.*f" : "%*.*f", width,
                                   precision, value);
  huva::fuzz::require(std::string_view(written, count) == std::string_view(expected, length),
                      "printf's bytes");
  huva::fuzz::require(count + huva::FIXED_SPARE_BYTES <= huva::FIXED_TEXT_MAX &&
                          written[huva::FIXED_TEXT_MAX] == UNTOUCHED &&
                          std::string_view(written + count + huva::FIXED_SPARE_BYTES,
                                           huva::FIXED_TEXT_MAX - count - huva::FIXED_SPARE_BYTES)
                                  .find_first_not_of(UNTOUCHED) == std::string_view::npos,
                      "nothing written past the spare bytes");
}

void requireEveryPrecision(double value, bool blankFlag, int width) {
  for (int precision = 0; precision <= 10; ++precision) {
    requirePrintfBytes(value, precision, true, 0);    // "% .Nf"
    requirePrintfBytes(value, precision, false, 0);   // "%.Nf"
    requirePrintfBytes(value, precision, true, 10);   // "% 10.Nf"
    requirePrintfBytes(value, precision, false, 10);  // "%10.Nf"
    requirePrintfBytes(value, precision, blankFlag, width);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  std::uint64_t bits;
  std::memcpy(&bits, data, sizeof bits);
  const int precision = data[8] % 11;
  const int width = (data[9] >> 1) % 11;
  const bool blankFlag = data[9] & 1;

  requireEveryPrecision(std::bit_cast<double>(bits), blankFlag, width);

  // The same sign and mantissa with a biased exponent from 1012 to 1048.
  const std::uint64_t exponent = 1012 + ((bits >> 52) & 0x7ff) % 37;
  requireEveryPrecision(std::bit_cast<double>((bits & 0x800fffffffffffff) | (exponent << 52)),
                        blankFlag, width);

  // An exact tie of `precision` decimals, (2k + 1) / 2^(precision + 1), and its neighbours.
  const double tie =
      std::ldexp(static_cast<double>(2 * (bits & 0xffffffffff) + 1), -(precision + 1));
  const double sign = (bits >> 63) != 0 ? -1.0 : 1.0;
  for (const double value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, HUGE_VAL)}) {
    requireEveryPrecision(sign * value, blankFlag, width);
  }
  return 0;
}
