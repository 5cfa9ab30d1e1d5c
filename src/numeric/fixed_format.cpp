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
#include <utility>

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

// Every argument the common path below leaves out: precision 0, 9 and 10, magnitudes from
// 2^26 up and below 2^-11 (zero aside), NaN, infinity and arguments outside the usual range.
[[gnu::noinline]] std::size_t formatGeneral(char* out, double value, int precision, bool blankFlag,
                                            int width) {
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

}  // namespace

#if HUVA_USE_INT128
namespace {

// The common path: the numbers scenes are made of (coordinates, radii, angles, factors) at
// 1 to 8 decimals, in the forms the writers use ("% .Nf", "%.Nf", "% 10.Nf", "%10.Nf"),
// one function for each precision and form, with every constant of it known.
//
// Its values are zero and 2^-11 <= |value| < 2^26, that is |value| = m * 2^-s with
// 2^52 <= m < 2^53 and 27 <= s <= 63. Why one product rounds them exactly as printf does,
// half to even on the exact binary value, at p <= 8 decimals:
// - The integer part m >> s is exact and below 2^26.
// - The fraction is exactly f / 2^64 with f = m << (64 - s) modulo 2^64: the shift moves the
//   low s bits of m, the fraction's bits, to the top of the word and drops the others.
// - The 128-bit product f * 10^p < 2^64 * 10^8 < 2^91 is exact. Its high word is the
//   fraction's p digits, truncated; its low word is the exact rest below the last digit in
//   units of 2^-64 of it, so that one half of the last digit is exactly 2^63.
// - Half to even rounds up when the rest is above 2^63, or exactly 2^63 with an odd last
//   digit: when (rest | lastDigitOdd) > 2^63, since an odd digit makes a tie 2^63 + 1 and
//   keeps a rest below 2^63 below it.
// - Rounding up 99...9 carries into the integer part, which stays at most 2^26 < 10^8.
// So the product decides every value of the range, ties included: nothing is approximated
// and no case is left over for a slower path to settle.
//
// Measured with callgrind (g++ 12, Release), instructions a number, the call included, on
// the numbers each form writes for the 100,000-dot bench file, against the general path
// alone (as before this path):
//   default form "% .6f", 2.9 million numbers, a third of them zeros: 75 against 143
//     (zeros 31 against 112, the others 100 against 161);
//   /u "%.6f": 103 against 158;  /v "% 10.6f": 106 against 160.
// In time, about 5.1 ns a number against 9.0 for the default form's numbers (best of 15
// loops over them on the development machine, load average 27 on 15 cores).
constexpr std::uint64_t SIGN_BIT = std::uint64_t{1} << 63;
constexpr std::uint64_t COMMON_LOW_BITS = std::uint64_t{1023 - 11} << 52;   // 2^-11
constexpr std::uint64_t COMMON_HIGH_BITS = std::uint64_t{1023 + 26} << 52;  // 2^26
constexpr int COMMON_MAX_PRECISION = 8;
constexpr std::uint64_t EIGHT_BLANKS = 0x2020202020202020;
constexpr std::uint64_t EIGHT_ZEROS = 0x3030303030303030;

// The `COUNT` (1..8) decimal digits of `value` (< 10^COUNT), zero-padded, as the first
// `COUNT` bytes in memory of a word whose other bytes are zeros: two digits at a time from
// the pair table, each pair split off by a constant divisor (a product and a shift).
template <int COUNT>
std::uint64_t digitWord(std::uint32_t value) {
  if constexpr (COUNT == 1) {
    return std::endian::native == std::endian::big ? std::uint64_t{'0' + value} << 56
                                                   : std::uint64_t{'0' + value};
  } else {
    constexpr auto BACK_SCALE = static_cast<std::uint32_t>(POWERS_OF_TEN[COUNT - 2]);
    const std::uint32_t front = value / BACK_SCALE;
    std::uint16_t pair;
    std::memcpy(&pair, &DIGIT_PAIRS[2 * front], 2);
    std::uint64_t back = 0;
    if constexpr (COUNT > 2) back = digitWord<COUNT - 2>(value - front * BACK_SCALE);
    if constexpr (std::endian::native == std::endian::big) {
      return (std::uint64_t{pair} << 48) | (back >> 16);
    } else {
      return pair | (back << 16);
    }
  }
}

// The eight decimal digits of `value` (< 10^8), zero-padded, as the bytes of one word in
// memory order, computed in the word's lanes all at once: split into 4 + 4 digits in
// 32-bit lanes, then 2 + 2 in 16-bit lanes, then 1 + 1 in bytes. Each quotient is a product
// and a shift that are exact in its lane's range (value < 10^8 for / 10^4, lanes < 10^4 for
// / 100, lanes < 100 for / 10; checked for every value below 10^8), and no lane's product
// reaches the next lane. For the long integer parts: it needs fewer registers than
// digitWord<8>, which the common path's registers pay for.
std::uint64_t eightDigitWord(std::uint32_t value) {
  const std::uint64_t high = (std::uint64_t{value} * 109951163) >> 40;  // ceil(2^40 / 10^4)
  const std::uint64_t fours = high | ((value - high * 10000) << 32);
  const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007F;  // 2^20 / 100
  const std::uint64_t pairs = hundreds | ((fours - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;  // 2^10 / 10
  const std::uint64_t word = tens | ((pairs - tens * 10) << 8) | 0x3030303030303030;
  return std::endian::native == std::endian::big ? __builtin_bswap64(word) : word;
}

// Writes the last `count` digits of a word of eight digits at `first`; 8 bytes are written.
void storeLastDigits(char* first, std::uint64_t word, int count) {
  const int dropped = 64 - 8 * count;
  if constexpr (std::endian::native == std::endian::big) {
    word <<= dropped;
  } else {
    word >>= dropped;
  }
  std::memcpy(first, &word, 8);
}

// Writes "[blanks][sign]integer.fraction" from the front, each piece over the spare bytes
// of the one before: the blanks (at most 7 are needed), the sign, the integer digits, the
// point, the fraction's word. Up to 8 bytes past the text are overwritten as well.
template <int PRECISION, bool BLANK_FLAG, int WIDTH>
std::size_t writeCommonText(char* out, bool negative, std::uint64_t integerPart,
                            std::uint64_t fractionWord) {
  const int signLength = BLANK_FLAG ? 1 : negative;
  const bool shortInteger = integerPart < 100;
  // (integerPart + 118) >> 7 is 1 from 10 to 137: branch-free, as the digit counts of
  // coordinates are as unpredictable as their values.
  const int integerLength =
      shortInteger ? 1 + static_cast<int>((integerPart + 118) >> 7) : decimalLength(integerPart);
  const int textLength = signLength + integerLength + 1 + PRECISION;
  int length = textLength;
  char* at = out;
  if constexpr (WIDTH > 0) {
    length = std::max(textLength, WIDTH);
    std::memcpy(out, &EIGHT_BLANKS, 8);
    at += length - textLength;
  }
  *at = negative ? '-' : ' ';
  at += signLength;
  if (shortInteger) {
    std::memcpy(at, &DIGIT_PAIRS[2 * integerPart + 2 - integerLength], 2);
  } else {
    storeLastDigits(at, eightDigitWord(static_cast<std::uint32_t>(integerPart)), integerLength);
  }
  at += integerLength;
  *at = '.';
  std::memcpy(at + 1, &fractionWord, 8);
  return static_cast<std::size_t>(length);
}

template <int PRECISION, bool BLANK_FLAG, int WIDTH>
std::size_t formatCommon(char* out, std::uint64_t bits) {
  static_assert(PRECISION >= 1 && PRECISION <= COMMON_MAX_PRECISION && WIDTH <= MAX_WIDTH);
  constexpr std::uint64_t SCALE = POWERS_OF_TEN[PRECISION];
  const std::uint64_t magnitude = bits & ~SIGN_BIT;
  const bool negative = (bits & SIGN_BIT) != 0;
  if (magnitude == 0) {
    return writeCommonText<PRECISION, BLANK_FLAG, WIDTH>(out, negative, 0, EIGHT_ZEROS);
  }
  if (magnitude - COMMON_LOW_BITS >= COMMON_HIGH_BITS - COMMON_LOW_BITS) {
    return formatGeneral(out, std::bit_cast<double>(bits), PRECISION, BLANK_FLAG, WIDTH);
  }
  const auto shift = static_cast<int>(1075 - (magnitude >> 52));
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  std::uint64_t integerPart = mantissa >> shift;
  const Wide product = static_cast<Wide>(mantissa << (64 - shift)) * SCALE;
  auto fractionDigits = static_cast<std::uint64_t>(product >> 64);
  const auto rest = static_cast<std::uint64_t>(product);
  fractionDigits += (rest | (fractionDigits & 1)) > (std::uint64_t{1} << 63);
  if (fractionDigits == SCALE) [[unlikely]] {
    ++integerPart;
    fractionDigits = 0;
  }
  return writeCommonText<PRECISION, BLANK_FLAG, WIDTH>(
      out, negative, integerPart, digitWord<PRECISION>(static_cast<std::uint32_t>(fractionDigits)));
}

using CommonWriter = std::size_t (*)(char*, std::uint64_t);

// Entry (precision - 1) * 4 + (width == 10) * 2 + blankFlag.
template <std::size_t... ENTRIES>
constexpr std::array<CommonWriter, sizeof...(ENTRIES)> commonWriters(
    std::index_sequence<ENTRIES...>) {
  return {formatCommon < static_cast<int>(ENTRIES / 4) + 1, (ENTRIES & 1) != 0,
          (ENTRIES & 2) != 0 ? MAX_WIDTH : 0 > ...};
}

constexpr auto COMMON_WRITERS = commonWriters(std::make_index_sequence<COMMON_MAX_PRECISION * 4>{});

}  // namespace
#endif  // HUVA_USE_INT128

std::size_t formatFixed(char* out, double value, int precision, bool blankFlag, int width) {
#if HUVA_USE_INT128
  const unsigned row = static_cast<unsigned>(precision) - 1;
  if (row < COMMON_MAX_PRECISION && (width == 0 || width == MAX_WIDTH)) {
    return COMMON_WRITERS[row * 4 + (width != 0) * 2 + blankFlag](
        out, std::bit_cast<std::uint64_t>(value));
  }
#endif
  return formatGeneral(out, value, precision, blankFlag, width);
}

}  // namespace huva
