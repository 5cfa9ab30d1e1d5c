#include "numeric/fixed_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace huva {
namespace {

// A NaN or an infinity: no text.
constexpr std::size_t NON_FINITE_TEXT = 0;

constexpr int MAX_PRECISION = 10;
constexpr int MAX_WIDTH = 10;

#if HUVA_USE_INT128

constexpr std::array<std::uint64_t, 20> POWERS_OF_TEN = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (auto& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// "00" "01" ... "99", so two digits are written with one copy.
constexpr std::array<char, 200> DIGIT_PAIRS = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// |value| = mantissa * 2^exponent, exactly.
struct BinaryValue {
  bool negative;
  std::uint64_t mantissa;
  int exponent;
};

BinaryValue decompose(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biasedExponent == 0) {
    return {negative, fraction, -1074};  // zero or subnormal
  }
  return {negative, fraction | (std::uint64_t{1} << 52), biasedExponent - 1075};
}

// The value rounded to `precision` decimals: integerPart + fractionDigits / 10^precision.
struct DecimalValue {
  std::uint64_t integerPart;
  std::uint64_t fractionDigits;
};

// Exponent above which mantissa * 2^exponent may reach 2^64 (the mantissa has 53 bits).
constexpr int FAST_PATH_MAX_EXPONENT = 11;

using Wide = unsigned __int128;

// Given the truncated digits and the exact rest below the last digit (with `half` the rest
// that is exactly one half of it), rounds up when the rest is above one half, or exactly one
// half and the last digit is odd. The last digit is the fraction's, or the integer part's
// when the precision is 0.
DecimalValue roundHalfToEven(std::uint64_t integerPart, std::uint64_t fractionDigits, int precision,
                             Wide rest, Wide half) {
  const std::uint64_t lastDigitSource = precision == 0 ? integerPart : fractionDigits;
  const bool lastDigitOdd = (lastDigitSource & 1) != 0;
  // Branch-free on purpose: whether to round up is as unpredictable as the data.
  const bool roundUp = (rest > half) | ((rest == half) & lastDigitOdd);
  fractionDigits += roundUp ? 1 : 0;
  if (fractionDigits == POWERS_OF_TEN[precision]) {  // carries, e.g. 9.996 -> 10.00
    return {integerPart + 1, 0};
  }
  return {integerPart, fractionDigits};
}

// Rounds mantissa * 2^exponent (exponent <= FAST_PATH_MAX_EXPONENT) to `precision`
// decimals, half to even on the exact value, using integer arithmetic only.
//
// Why this is exact: for exponent >= 0 the value is the integer mantissa << exponent < 2^64
// and has no fraction. Otherwise let s = -exponent; the value is an integer part m >> s plus
// a fraction f / 2^s with f < 2^s and f < 2^53, and scaling the fraction gives
// f * 10^precision / 2^s, whose integer part is the fraction digits and whose rest decides
// the rounding. For s <= 64 the fraction is held exactly as the 64-bit fixed-point number
// f << (64 - s); its 128-bit product with 10^precision (< 2^34) has the digits in the high
// word and the rest, in units of 2^-64, in the low word (one half = 2^63). For 64 < s < 88
// the product f * 10^precision < 2^53 * 2^34 = 2^87 is exact in 128 bits, the digits are its
// bits above s and the rest its low s bits (one half = 2^(s-1)). For s >= 88 the product is
// below 2^87 <= 2^(s-1), so the value rounds down to zero.
DecimalValue roundToDecimal(std::uint64_t mantissa, int exponent, int precision) {
  if (exponent >= 0) {
    return {mantissa << exponent, 0};
  }
  const int shift = -exponent;
  const std::uint64_t scale = POWERS_OF_TEN[precision];
  if (shift <= 64) {
    const std::uint64_t integerPart = shift < 64 ? mantissa >> shift : 0;
    const std::uint64_t fixedPointFraction = mantissa << (64 - shift);
    const Wide product = static_cast<Wide>(fixedPointFraction) * scale;
    return roundHalfToEven(integerPart, static_cast<std::uint64_t>(product >> 64), precision,
                           static_cast<std::uint64_t>(product), Wide{1} << 63);
  }
  if (shift < 88) {
    const Wide product = static_cast<Wide>(mantissa) * scale;
    const Wide remainderMask = (Wide{1} << shift) - 1;
    return roundHalfToEven(0, static_cast<std::uint64_t>(product >> shift), precision,
                           product & remainderMask, Wide{1} << (shift - 1));
  }
  return {0, 0};
}

int decimalLength(std::uint64_t value) {
  const std::uint64_t nonZero = value | 1;
  const int guess = (std::bit_width(nonZero) * 1233) >> 12;  // 1233 / 4096 ~ log10(2)
  return guess + 1 - (nonZero < POWERS_OF_TEN[guess] ? 1 : 0);
}

// Writes the four decimal digits of `value` (< 10^4), zero-padded, at `first`.
void writeFourDigits(char* first, std::uint32_t value) {
  std::memcpy(first, &DIGIT_PAIRS[2 * (value / 100)], 2);
  std::memcpy(first + 2, &DIGIT_PAIRS[2 * (value % 100)], 2);
}

// Writes the eight decimal digits of `value` (< 10^8), zero-padded, at `first`.
void writeEightDigits(char* first, std::uint32_t value) {
  writeFourDigits(first, value / 10000);
  writeFourDigits(first + 4, value % 10000);
}

// Writes the ten decimal digits of `value` (< 10^10), zero-padded, at `first`.
void writeTenDigits(char* first, std::uint64_t value) {
  std::memcpy(first, &DIGIT_PAIRS[2 * (value / 100000000)], 2);
  writeEightDigits(first + 2, static_cast<std::uint32_t>(value % 100000000));
}

// Writes the twenty decimal digits of `value`, zero-padded, at `first`.
void writeTwentyDigits(char* first, std::uint64_t value) {
  const auto top = static_cast<std::uint32_t>(value / 10000000000000000);  // < 1845
  std::memcpy(first, &DIGIT_PAIRS[2 * (top / 100)], 2);
  std::memcpy(first + 2, &DIGIT_PAIRS[2 * (top % 100)], 2);
  writeEightDigits(first + 4, static_cast<std::uint32_t>(value / 100000000 % 100000000));
  writeEightDigits(first + 12, static_cast<std::uint32_t>(value % 100000000));
}

// Copies `count` (1..32) bytes with at most two overlapping fixed-size copies, cheaper
// than a library call for such short texts.
void copyShort(char* out, const char* from, std::size_t count) {
  if (count >= 16) {
    std::memcpy(out, from, 16);
    std::memcpy(out + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(out, from, 8);
    std::memcpy(out + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(out, from, 4);
    std::memcpy(out + count - 4, from + count - 4, 4);
  } else {
    out[0] = from[0];
    out[count / 2] = from[count / 2];
    out[count - 1] = from[count - 1];
  }
}

char signCharacter(bool negative, bool blankFlag) { return negative ? '-' : blankFlag ? ' ' : 0; }

// The writers below fill whole blocks of 4, 8, 10 or 20 digits ending just before `end`:
// fixed-size blocks need no loops, at the cost of leading zeros written in front of the
// digits that matter, which is harmless in a scratch area.

void writeFractionBackward(char* end, std::uint64_t fractionDigits, int precision) {
  if (precision <= 4) {
    writeFourDigits(end - 4, static_cast<std::uint32_t>(fractionDigits));
  } else if (precision <= 8) {
    writeEightDigits(end - 8, static_cast<std::uint32_t>(fractionDigits));
  } else {
    writeTenDigits(end - 10, fractionDigits);
  }
}

void writeIntegerBackward(char* end, std::uint64_t integerPart) {
  if (integerPart < 10000) {
    writeFourDigits(end - 4, static_cast<std::uint32_t>(integerPart));
  } else if (integerPart < 100000000) {
    writeEightDigits(end - 8, static_cast<std::uint32_t>(integerPart));
  } else {
    writeTwentyDigits(end - 20, integerPart);
  }
}

// Writes the digits of `decimal`, with the decimal point when precision > 0, so that they
// end just before `end`; returns where they start. Up to 20 bytes in front of the returned
// position are overwritten as well.
char* writeDecimalBackward(char* end, const DecimalValue& decimal, int precision) {
  char* integerEnd = end;
  if (precision > 0) {
    writeFractionBackward(end, decimal.fractionDigits, precision);
    integerEnd = end - precision - 1;
    *integerEnd = '.';
  }
  writeIntegerBackward(integerEnd, decimal.integerPart);
  return integerEnd - decimalLength(decimal.integerPart);
}

// The fast-path text is at most 32 bytes (sign, 20 integer digits, point, 10 decimals).
// Its digits start at least 31 bytes before the end, the blocks and the blanks reach at
// most 20 + 1 + 16 bytes further in front: 64 bytes hold it all.
constexpr std::size_t SCRATCH_SIZE = 64;
constexpr std::size_t FAST_TEXT_MAX = 1 + 20 + 1 + MAX_PRECISION;
constexpr std::size_t BACKWARD_OVERWRITE = 20;
constexpr std::size_t BLANKED_IN_FRONT = 16;
static_assert(SCRATCH_SIZE >= (FAST_TEXT_MAX - 1) + BACKWARD_OVERWRITE,
              "the digit writers' overwrite in front of the digits fits the scratch");
static_assert(SCRATCH_SIZE >= FAST_TEXT_MAX + BLANKED_IN_FRONT,
              "the blanks in front of the signed text fit the scratch");
static_assert(BLANKED_IN_FRONT >= MAX_WIDTH, "the blanks cover the widest field");

std::size_t formatExactly(char* out, const BinaryValue& binary, int precision, bool blankFlag,
                          int width) {
  const DecimalValue decimal = roundToDecimal(binary.mantissa, binary.exponent, precision);
  char scratch[SCRATCH_SIZE];
  char* const end = scratch + SCRATCH_SIZE;
  char* first = writeDecimalBackward(end, decimal, precision);
  if (const char sign = signCharacter(binary.negative, blankFlag); sign != 0) {
    *--first = sign;
  }
  // Blank the 16 bytes in front (width <= 10), then widen the text to the field if needed.
  assert(first - BLANKED_IN_FRONT >= scratch && end - first <= static_cast<long>(FAST_TEXT_MAX));
  std::memset(first - BLANKED_IN_FRONT, ' ', BLANKED_IN_FRONT);
  first = std::min(first, end - width);

  const auto length = static_cast<std::size_t>(end - first);
  copyShort(out, first, length);
  return length;
}

// At least 2^64 in magnitude, so at least 20 digits: wider than any supported field.
// std::to_chars gives the exact, correctly rounded digits for any finite double.
std::size_t formatLarge(char* out, double value, bool negative, int precision, bool blankFlag) {
  char* digits = out;
  if (const char sign = signCharacter(negative, blankFlag); sign != 0) {
    *digits++ = sign;
  }
  const auto result = std::to_chars(digits, out + FIXED_TEXT_MAX, std::fabs(value),
                                    std::chars_format::fixed, precision);
  return static_cast<std::size_t>(result.ptr - out);
}

#endif  // HUVA_USE_INT128

// For arguments outside the supported range (and every finite value without the fast
// path); never writes more than FIXED_TEXT_MAX bytes.
std::size_t formatWithPrintf(char* out, double value, int precision, bool blankFlag, int width) {
  char text[FIXED_TEXT_MAX + 1];
  const int length = blankFlag ? std::snprintf(text, sizeof text, "% *.*f", width, precision, value)
                               : std::snprintf(text, sizeof text, "%*.*f", width, precision, value);
  const auto written = std::min(static_cast<std::size_t>(std::max(length, 0)), FIXED_TEXT_MAX);
  std::memcpy(out, text, written);
  return written;
}

}  // namespace

std::size_t formatFixed(char* out, double value, int precision, bool blankFlag, int width) {
  const bool supportedArguments =
      precision >= 0 && precision <= MAX_PRECISION && width >= 0 && width <= MAX_WIDTH;
  if (!supportedArguments) {
    return std::isfinite(value) ? formatWithPrintf(out, value, precision, blankFlag, width)
                                : NON_FINITE_TEXT;
  }
#if HUVA_USE_INT128
  const BinaryValue binary = decompose(value);
  if (binary.exponent > FAST_PATH_MAX_EXPONENT) {  // also NaN and infinity
    return std::isfinite(value) ? formatLarge(out, value, binary.negative, precision, blankFlag)
                                : NON_FINITE_TEXT;
  }
  return formatExactly(out, binary, precision, blankFlag, width);
#else
  return std::isfinite(value) ? formatWithPrintf(out, value, precision, blankFlag, width)
                              : NON_FINITE_TEXT;
#endif
}

}  // namespace huva
