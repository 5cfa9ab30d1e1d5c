// formatFixed must produce exactly the bytes snprintf produces, for every form the program
// uses ("% .Nf", "% 10.Nf", "%10.Nf", N = 0..10) and every finite double.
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

// Also checks that nothing is written past the returned length.
std::string formatFixedText(double value, int precision, const Form& form) {
  char text[FIXED_TEXT_MAX + 1];
  std::fill(std::begin(text), std::end(text), '#');
  const std::size_t length = formatFixed(text, value, precision, form.blankFlag, form.width);
  if (length > FIXED_TEXT_MAX) {
    return "<length " + std::to_string(length) + " exceeds FIXED_TEXT_MAX>";
  }
  if (text[length] != '#') {
    return "<wrote past the returned length>";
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
