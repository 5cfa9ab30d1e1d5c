#include "numeric/fixed_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace huva {
namespace {

constexpr int MAX_PRECISION = 10;
constexpr int MAX_WIDTH = 10;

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

// Rounds integerPart + remainder / divisor up when the remainder is above one half, or
// exactly one half and the last digit (of the fraction, or of the integer part when the
// precision is 0) is odd.
DecimalValue roundHalfToEven(std::uint64_t integerPart, std::uint64_t fractionDigits,
                             int precision, Wide remainder, Wide half) {
    const std::uint64_t lastDigits = precision == 0 ? integerPart : fractionDigits;
    if (remainder > half || (remainder == half && (lastDigits & 1) != 0)) {
        ++fractionDigits;
        if (fractionDigits == POWERS_OF_TEN[precision]) {  // carries, e.g. 9.996 -> 10.00
            return {integerPart + 1, 0};
        }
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

// Writes the eight decimal digits of `value` (< 10^8), zero-padded, at `first`. The two
// halves are independent, which shortens the chain of divisions.
void writeEightDigits(char* first, std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    std::memcpy(first, &DIGIT_PAIRS[2 * (high / 100)], 2);
    std::memcpy(first + 2, &DIGIT_PAIRS[2 * (high % 100)], 2);
    std::memcpy(first + 4, &DIGIT_PAIRS[2 * (low / 100)], 2);
    std::memcpy(first + 6, &DIGIT_PAIRS[2 * (low % 100)], 2);
}

// Writes `value` (< 10^count) as exactly `count` decimal digits, zero-padded, ending just
// before `end`. Groups of eight digits keep the arithmetic in 32 bits.
void writeDigitsBackward(char* end, std::uint64_t value, int count) {
    for (; count > 8; count -= 8) {
        end -= 8;
        writeEightDigits(end, static_cast<std::uint32_t>(value % 100000000));
        value /= 100000000;
    }
    auto rest = static_cast<std::uint32_t>(value);
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, &DIGIT_PAIRS[2 * (rest % 100)], 2);
        rest /= 100;
    }
    if (count == 1) {
        end[-1] = static_cast<char>('0' + rest);
    }
}

// Writes the padding blanks and the sign (if any) for a number of `digitsLength`
// characters; returns where the digits go.
char* writeLead(char* out, char sign, std::size_t digitsLength, int width) {
    const std::size_t bodyLength = digitsLength + (sign != 0 ? 1 : 0);
    const std::size_t fieldWidth = static_cast<std::size_t>(width);
    if (bodyLength < fieldWidth) {
        std::memset(out, ' ', fieldWidth - bodyLength);
        out += fieldWidth - bodyLength;
    }
    if (sign != 0) {
        *out++ = sign;
    }
    return out;
}

char signCharacter(bool negative, bool blankFlag) {
    return negative ? '-' : blankFlag ? ' ' : 0;
}

std::size_t formatExactly(char* out, const BinaryValue& binary, int precision, bool blankFlag,
                          int width) {
    const DecimalValue decimal = roundToDecimal(binary.mantissa, binary.exponent, precision);
    const int integerLength = decimalLength(decimal.integerPart);
    const int digitsLength = integerLength + (precision > 0 ? 1 + precision : 0);

    char* const digits =
        writeLead(out, signCharacter(binary.negative, blankFlag), digitsLength, width);
    writeDigitsBackward(digits + integerLength, decimal.integerPart, integerLength);
    if (precision > 0) {
        digits[integerLength] = '.';
        writeDigitsBackward(digits + digitsLength, decimal.fractionDigits, precision);
    }
    return static_cast<std::size_t>(digits + digitsLength - out);
}

// std::to_chars gives the exact, correctly rounded digits for any finite double.
std::size_t formatLarge(char* out, double value, bool negative, int precision, bool blankFlag,
                        int width) {
    char digits[FIXED_TEXT_MAX];
    const auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(value),
                                      std::chars_format::fixed, precision);
    const auto digitsLength = static_cast<std::size_t>(result.ptr - digits);
    char* const body = writeLead(out, signCharacter(negative, blankFlag), digitsLength, width);
    std::memcpy(body, digits, digitsLength);
    return static_cast<std::size_t>(body + digitsLength - out);
}

// For NaN, infinity and arguments outside the supported range; never writes more than
// FIXED_TEXT_MAX bytes.
std::size_t formatWithPrintf(char* out, double value, int precision, bool blankFlag, int width) {
    char text[FIXED_TEXT_MAX + 1];
    const int length = blankFlag
                           ? std::snprintf(text, sizeof text, "% *.*f", width, precision, value)
                           : std::snprintf(text, sizeof text, "%*.*f", width, precision, value);
    const auto written = std::min(static_cast<std::size_t>(std::max(length, 0)), FIXED_TEXT_MAX);
    std::memcpy(out, text, written);
    return written;
}

}  // namespace

std::size_t formatFixed(char* out, double value, int precision, bool blankFlag, int width) {
    const bool supportedArguments =
        precision >= 0 && precision <= MAX_PRECISION && width >= 0 && width <= MAX_WIDTH;
    if (!supportedArguments || !std::isfinite(value)) {
        return formatWithPrintf(out, value, precision, blankFlag, width);
    }
    const BinaryValue binary = decompose(value);
    if (binary.exponent > FAST_PATH_MAX_EXPONENT) {
        return formatLarge(out, value, binary.negative, precision, blankFlag, width);
    }
    return formatExactly(out, binary, precision, blankFlag, width);
}

}  // namespace huva
