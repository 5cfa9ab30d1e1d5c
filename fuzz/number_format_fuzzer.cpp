// Fuzzes the fixed-point number formatting against printf: every double (by
// its bit pattern), every precision from 0 to 10, every width from 0 to 10,
// with and without the blank flag, must give printf's bytes exactly; NaN and
// infinity give no text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "numeric/fixed_format.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const int precision = data[8] % 11;
  const int width = (data[9] >> 1) % 11;
  const bool blankFlag = data[9] & 1;

  if (!std::isfinite(value)) {
    // Never text: no bytes, which is how a caller tells them.
    char written[huva::FIXED_TEXT_MAX];
    huva::fuzz::require(huva::formatFixed(written, value, precision, blankFlag, width) == 0,
                        "no text for NaN or infinity");
    return 0;
  }
  char expected[huva::FIXED_TEXT_MAX + 1];
  const int length = std::snprintf(expected, sizeof expected, blankFlag ? "% *.*f" : "%*.*f", width,
                                   precision, value);
  char written[huva::FIXED_TEXT_MAX];
  const std::size_t count = huva::formatFixed(written, value, precision, blankFlag, width);
  huva::fuzz::require(std::string_view(written, count) == std::string_view(expected, length),
                      "printf's bytes");
  return 0;
}
