// formatFixed must produce exactly the bytes snprintf produces, for every form the program
// uses ("% .Nf", "%.Nf", "% 10.Nf", "%10.Nf", N = 0..10) and every finite double, on each of
// its paths: the common one (1 to 8 decimals, width 0 or 10, zero or 2^-11 <= |x| < 2^26),
// the general one and the one for magnitudes from 2^64 up.
#include "numeric/fixed_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace huva {
namespace {

struct Form {
  bool blankFlag;
  int width;
  const char* name;
};

constexpr Form FORMS[] = {
    {true, 0, "% .Nf"},
    {false, 0, "%.Nf"},
    {true, 10, "% 10.Nf"},
    {false, 10, "%10.Nf"},
};

constexpr int MAX_PRECISION = 10;

std::string printfText(double value, int precision, const Form& form) {
  char text[FIXED_TEXT_MAX + 64];
  const int length = form.blankFlag
                         ? std::snprintf(text, sizeof text, "% *.*f", form.width, precision, value)
                         : std::snprintf(text, sizeof text, "%*.*f", form.width, precision, value);
  return std::string(text, static_cast<std::size_t>(length));
}

// Also checks that nothing is written in front of `out`, nor past the text's spare bytes.
std::string formatFixedText(double value, int precision, const Form& form) {
  constexpr std::size_t GUARD = 16;
  char buffer[GUARD + FIXED_TEXT_MAX + 1];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  char* const text = buffer + GUARD;
  const std::size_t length = formatFixed(text, value, precision, form.blankFlag, form.width);
  if (length + FIXED_SPARE_BYTES > FIXED_TEXT_MAX) {
    return "<length " + std::to_string(length) + " and its spare bytes exceed FIXED_TEXT_MAX>";
  }
  if (std::any_of(buffer, text, [](char c) { return c != '#'; })) {
    return "<wrote in front of the text>";
  }
  if (std::any_of(text + length + FIXED_SPARE_BYTES, std::end(buffer),
                  [](char c) { return c != '#'; })) {
    return "<wrote past the spare bytes after the text>";
  }
  return std::string(text, length);
}

std::string describeMismatch(double value, int precision, const Form& form,
                             const std::string& expected, const std::string& actual) {
  char valueText[64];
  std::snprintf(valueText, sizeof valueText, "%.17g", value);
  return std::string("value ") + valueText + ", precision " + std::to_string(precision) +
         ", form \"" + form.name + "\": printf gave \"" + expected + "\", formatFixed gave \"" +
         actual + "\"";
}

// Compares every value at every precision in every form; describes the first difference.
std::optional<std::string> firstMismatch(const std::vector<double>& values) {
  for (const double value : values) {
    for (int precision = 0; precision <= MAX_PRECISION; ++precision) {
      for (const Form& form : FORMS) {
        const std::string expected = printfText(value, precision, form);
        const std::string actual = formatFixedText(value, precision, form);
        if (expected != actual) {
          return describeMismatch(value, precision, form, expected, actual);
        }
      }
    }
  }
  return std::nullopt;
}

#define EXPECT_ALL_MATCH_PRINTF(values)              \
  do {                                               \
    const auto mismatch = firstMismatch(values);     \
    EXPECT_FALSE(mismatch.has_value()) << *mismatch; \
  } while (false)

double powerOfTen(int exponent) { return std::pow(10.0, exponent); }

// ---------------------------------------------------------------------------------------
// Hand-picked values

TEST(FixedFormatTest, TrickyValuesMatchPrintf) {
  const std::vector<double> values = {
      0.0,
      -0.0,
      0.5,
      1.5,
      2.5,
      -2.5,
      0.125,
      0.375,
      -0.125,
      1e-7,
      -1e-7,
      5e-11,
      4.9999999995e-11,
      9.9999999995,
      0.05,
      0.15,
      0.25,
      0.35,
      -0.001,
      123456789.125,
      1e15 + 0.5,
      std::ldexp(1.0, 53),
      std::ldexp(1.0, 63),
      std::ldexp(1.0, 64),
      std::ldexp(1.0, 64) + 4096.0,
      std::nextafter(std::ldexp(1.0, 64), 0.0),
      -std::nextafter(std::ldexp(1.0, 64), 0.0),
      1e17,
      1e22,
      1e23,
      1e150,
      -1e150,
      DBL_MAX,
      -DBL_MAX,
      std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(),
      DBL_MIN,
      57.2957795130824,
      -180.00000000000025,
      9.9999999,
      -9.9999999,
      99.995,
      0.999999999951,
      std::ldexp(1.0, -88),
      std::ldexp(1.0, -64),
      std::ldexp(1.0, -63),
      std::ldexp(3.0, -35),  // exact halfway at 10 decimals would need 35 binary places
      4503599627370495.5,    // 2^52 - 0.5: largest value with a one-bit fraction
  };
  EXPECT_ALL_MATCH_PRINTF(values);
}

TEST(FixedFormatTest, ValuesNearRoundingCarryIntoNewDigitMatchPrintf) {
  // 10^k - 0.5 * 10^-p and its neighbours: rounding may or may not add a digit.
  std::vector<double> values;
  for (int k = 0; k <= 17; ++k) {
    for (int p = 0; p <= MAX_PRECISION; ++p) {
      const double nearCarry = powerOfTen(k) - 0.5 * powerOfTen(-p);
      for (const double value :
           {nearCarry, std::nextafter(nearCarry, 0.0), std::nextafter(nearCarry, HUGE_VAL)}) {
        values.push_back(value);
        values.push_back(-value);
      }
    }
  }
  EXPECT_ALL_MATCH_PRINTF(values);
}

TEST(FixedFormatTest, PowersOfTwoAcrossTheExponentRangeMatchPrintf) {
  std::vector<double> values;
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    const double power = std::ldexp(1.0, exponent);
    values.push_back(power);
    values.push_back(-std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, HUGE_VAL));
  }
  EXPECT_ALL_MATCH_PRINTF(values);
}

// The exact ties of p decimals are the odd multiples of 2^-(p+1): (2k + 1) / 2^(p+1) is
// (n + 1/2) / 10^p only when 5^p divides 2n + 1. Each is rounded to even, and the doubles
// one ulp either side of it away from and towards it.
TEST(FixedFormatTest, ExactTiesAndTheirNeighboursMatchPrintf) {
  std::vector<double> values;
  for (int p = 1; p <= MAX_PRECISION; ++p) {
    const double unit = std::ldexp(1.0, -(p + 1));
    for (const double k : {0.0, 1.0, 2.0, 3.0, 7.0, 12.0, 99.0, 12345.0, 999999.0, 3.3e7, 4.1e9}) {
      const double tie = (2 * k + 1) * unit;
      for (const double value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, HUGE_VAL)}) {
        values.push_back(value);
        values.push_back(-value);
      }
    }
  }
  EXPECT_ALL_MATCH_PRINTF(values);
}

// The bounds of the common path (zero, 2^-11 and 2^26) and of the general one (2^64), each
// with its neighbours; powers of ten either side; the smallest values.
TEST(FixedFormatTest, ValuesAtThePathsBoundsMatchPrintf) {
  std::vector<double> values = {0.0,
                                -0.0,
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::nextafter(DBL_MIN, 0.0),
                                DBL_MIN,
                                -DBL_MIN};
  for (const int exponent : {-12, -11, -10, 25, 26, 27, 52, 53, 63, 64}) {
    const double bound = std::ldexp(1.0, exponent);
    for (const double value :
         {bound, std::nextafter(bound, 0.0), std::nextafter(bound, HUGE_VAL)}) {
      values.push_back(value);
      values.push_back(-value);
    }
  }
  for (int k = -12; k <= 20; ++k) {
    const double power = powerOfTen(k);
    for (const double value :
         {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL)}) {
      values.push_back(value);
      values.push_back(-value);
    }
  }
  EXPECT_ALL_MATCH_PRINTF(values);
}

// Widths the forms do not use (1 to 9) take the general path, with the same bytes.
TEST(FixedFormatTest, OtherWidthsMatchPrintf) {
  for (const double value : {0.0, -0.0, 0.5, -2.25, 99.995, 123456.789, -1e-5, 1e20}) {
    for (int width = 1; width <= 9; ++width) {
      for (int precision = 0; precision <= MAX_PRECISION; ++precision) {
        for (const bool blankFlag : {false, true}) {
          const Form form = {blankFlag, width, blankFlag ? "% W.Nf" : "%W.Nf"};
          EXPECT_EQ(printfText(value, precision, form), formatFixedText(value, precision, form))
              << "value " << value << ", width " << width << ", precision " << precision;
        }
      }
    }
  }
}

// No scene may hold "nan" or "inf": such a value writes nothing, in every form and also
// with arguments outside the usual range, while every finite value writes at least one
// character, so that a caller can count them.
TEST(FixedFormatTest, NonFiniteValuesWriteNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (const auto& [precision, width] : {std::pair{6, 0}, {0, 10}, {10, 10}, {17, 25}}) {
    for (const bool blankFlag : {false, true}) {
      char out[FIXED_TEXT_MAX];
      for (const double value : {nan, -nan, infinity, -infinity}) {
        EXPECT_EQ(0u, formatFixed(out, value, precision, blankFlag, width)) << value;
      }
      for (const double value : {0.0, -1e300, std::numeric_limits<double>::max(), 5e-324}) {
        EXPECT_LT(0u, formatFixed(out, value, precision, blankFlag, width)) << value;
      }
    }
  }
}

TEST(FixedFormatTest, ArgumentsOutsideTheUsualRangeMatchPrintf) {
  const Form wide = {true, 25, "% 25.Nf"};
  for (const double value : {0.1, -2.5, 1e300}) {
    for (const int precision : {11, 17, 30}) {
      EXPECT_EQ(printfText(value, precision, wide), formatFixedText(value, precision, wide))
          << "value " << value << ", precision " << precision;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Random samples (fixed seeds, so failures are reproducible)

std::vector<double> randomBitPatterns(std::uint64_t seed, std::size_t count, int minExponent,
                                      int maxExponent, double maxMagnitude) {
  std::mt19937_64 random(seed);
  std::vector<double> values;
  while (values.size() < count) {
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value) || std::fabs(value) > maxMagnitude) {
      continue;
    }
    int exponent = 0;
    std::frexp(value, &exponent);
    if (value == 0.0 || (exponent >= minExponent && exponent <= maxExponent)) {
      values.push_back(value);
    }
  }
  return values;
}

TEST(FixedFormatTest, RandomBitPatternsMatchPrintf) {
  EXPECT_ALL_MATCH_PRINTF(randomBitPatterns(1, 60000, -1100, 1100, 1e150));
}

TEST(FixedFormatTest, RandomBitPatternsOfModerateMagnitudeMatchPrintf) {
  // Exponents where digits are visible at precision 10 and the integer path is used.
  EXPECT_ALL_MATCH_PRINTF(randomBitPatterns(2, 100000, -40, 70, 1e150));
}

TEST(FixedFormatTest, RandomBitPatternsOfTheCommonPathMatchPrintf) {
  // Every exponent from just below 2^-11 to just above 2^26, so both bounds are crossed.
  EXPECT_ALL_MATCH_PRINTF(randomBitPatterns(5, 60000, -12, 28, 1e150));
}

TEST(FixedFormatTest, RandomShortDecimalsMatchPrintf) {
  // k / 10^j: the doubles nearest to short decimal texts, often just off a halfway point.
  std::mt19937_64 random(3);
  std::uniform_int_distribution<long long> numerator(-2000000, 2000000);
  std::uniform_int_distribution<int> decimals(0, 12);
  std::vector<double> values;
  for (int i = 0; i < 80000; ++i) {
    values.push_back(static_cast<double>(numerator(random)) / powerOfTen(decimals(random)));
  }
  EXPECT_ALL_MATCH_PRINTF(values);
}

TEST(FixedFormatTest, RandomValuesNearHalfwayPointsMatchPrintf) {
  // (n + 0.5) * 10^-p, computed in double, with both neighbours.
  std::mt19937_64 random(4);
  std::uniform_int_distribution<int> digitCount(1, 15);
  std::uniform_int_distribution<int> decimals(0, MAX_PRECISION);
  std::vector<double> values;
  for (int i = 0; i < 30000; ++i) {
    std::uniform_int_distribution<long long> integer(
        0, static_cast<long long>(powerOfTen(digitCount(random))));
    const double halfway =
        (static_cast<double>(integer(random)) + 0.5) / powerOfTen(decimals(random));
    const double sign = (i % 2 == 0) ? 1.0 : -1.0;
    values.push_back(sign * halfway);
    values.push_back(sign * std::nextafter(halfway, 0.0));
    values.push_back(sign * std::nextafter(halfway, HUGE_VAL));
  }
  EXPECT_ALL_MATCH_PRINTF(values);
}

}  // namespace
}  // namespace huva
