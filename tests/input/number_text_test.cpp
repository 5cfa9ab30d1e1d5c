/*
 * Checks the character classes and the number parsing against tables and against the standard
 * library's conversions. Values are compared for exact equality, since the parser must round as
 * the reference does, and signs are compared apart with signbit because -0.0 equals 0.0. The
 * random tests use fixed seeds, so a failing text turns up again on the next run.
 */
#include "input/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace huva {
namespace {

TEST(NumberTextTest, CharacterClasses) {
  for (int code = 0; code < 256; ++code) {
    // Codes from 128 up become negative where char is signed; they must still be neither white
    // space nor digits.
    char c = static_cast<char>(code);
    bool white =
        code == ' ' || code == '\t' || code == '\n' || code == '\v' || code == '\f' || code == '\r';
    EXPECT_EQ(white, isWhiteSpace(c)) << code;
    EXPECT_EQ(code >= '0' && code <= '9', isDigit(c)) << code;
  }
}

TEST(NumberTextTest, LongestNumberBeginning) {
  // Reading stops where the number does: "1e+" gives 1 because an exponent without digits does not
  // count, and "0x10" gives 0, not 16. A text that begins with no number gives 0.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1", 1},      {"-2.5", -2.5},  {".25", 0.25}, {"3.", 3},        {"-", 0},
      {".", 0},      {"-.", 0},       {"", 0},       {"  \t7", 7},     {"+7", 7},
      {"12abc", 12}, {"1e3", 1000},   {"1e", 1},     {"1e+", 1},       {"2E-2", 0.02},
      {"0x10", 0},   {"inf", 0},      {"nan", 0},    {"-infinity", 0}, {"1,5", 1},
      {"5-3", 5},    {"007.50", 7.5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, parseLeadingDouble(c.text)) << c.text;
}

TEST(NumberTextTest, SignOfZeroAndRangeAreStrtods) {
  EXPECT_TRUE(std::signbit(parseLeadingDouble("-0")));
  EXPECT_TRUE(std::signbit(parseLeadingDouble("-.0")));
  // Without a digit there is no number to negate, so a lone minus gives positive zero.
  EXPECT_FALSE(std::signbit(parseLeadingDouble("-")));
  EXPECT_EQ(HUGE_VAL, parseLeadingDouble("1e400"));
  EXPECT_EQ(-HUGE_VAL, parseLeadingDouble("-1e400"));
  EXPECT_EQ(HUGE_VAL, parseLeadingDouble(std::string(400, '9')));
  EXPECT_EQ(0.0, parseLeadingDouble("1e-400"));
  EXPECT_EQ(0.0, parseLeadingDouble("0." + std::string(400, '0') + "1"));
  EXPECT_EQ(1e150, parseLeadingDouble("1" + std::string(150, '0')));
}

// The reference: the standard conversion of the whole text.
double convertWhole(const std::string& text) {
  // from_chars leaves this 0 if it fails, but the texts passed here have a digit and lie far
  // within the range of a double. It takes no leading plus sign, which is why
  // PlainDecimalsAreCorrectlyRounded adds only minus signs.
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Plain decimals of every length around the limits of the short path (19
// digits, 2^53, 22 decimals) give the standard conversion's very value.
TEST(NumberTextTest, PlainDecimalsAreCorrectlyRounded) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 300000; ++i) {
    int intDigits = static_cast<int>(random() % 21);
    int fracDigits = static_cast<int>(random() % 26);
    // At least one digit, so that the text is a number and not just a sign or a point.
    if (intDigits + fracDigits == 0) intDigits = 1;
    std::string text;
    if (random() % 2) text += '-';
    for (int d = 0; d < intDigits; ++d) text += static_cast<char>('0' + random() % 10);
    if (fracDigits > 0 || random() % 2) text += '.';
    for (int d = 0; d < fracDigits; ++d) text += static_cast<char>('0' + random() % 10);
    double got = parseLeadingDouble(text);
    double want = convertWhole(text);
    ASSERT_EQ(std::signbit(want), std::signbit(got)) << text;
    ASSERT_EQ(want, got) << text;
  }
}

// Numbers with a sign and an exponent part, as printf's %e and numpy write
// them, with exponents around the limits of the short path (|power| <= 22)
// and out to where doubles overflow and underflow: the very value of strtod,
// both read alone and as a dot line's field.
TEST(NumberTextTest, ExponentFormsAreCorrectlyRounded) {
  std::mt19937_64 random(2718);
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    if (random() % 3 == 0) text += "+-"[random() % 2];
    int intDigits = static_cast<int>(random() % 21);
    int fracDigits = static_cast<int>(random() % 21);
    if (intDigits + fracDigits == 0) intDigits = 1;
    for (int d = 0; d < intDigits; ++d) text += static_cast<char>('0' + random() % 10);
    if (fracDigits > 0 || random() % 2) text += '.';
    for (int d = 0; d < fracDigits; ++d) text += static_cast<char>('0' + random() % 10);
    text += "eE"[random() % 2];
    // A quarter of the exponents run from -400 to 400, past both ends of the double range; the
    // rest from -30 to 30, around the limit of 22.
    int exponent = random() % 4 == 0 ? static_cast<int>(random() % 801) - 400
                                     : static_cast<int>(random() % 61) - 30;
    if (exponent >= 0 && random() % 2) text += '+';
    if (random() % 10 == 0) text += "00";  // leading zeros of the exponent
    text += std::to_string(exponent);
    // strtod is the reference here because it accepts a leading plus and gives infinity or zero
    // out of range, where from_chars would leave its output unchanged.
    double want = std::strtod(text.c_str(), nullptr);
    double got = parseLeadingDouble(text);
    ASSERT_EQ(std::signbit(want), std::signbit(got)) << text;
    ASSERT_EQ(want, got) << text;
    double field = 0;
    // The added " 1" ends the field at a blank rather than at the end of the text; the result must
    // be the index of that blank.
    ASSERT_EQ(text.size(), convertField(text + " 1", 0, field)) << text;
    ASSERT_EQ(std::signbit(want), std::signbit(field)) << text;
    ASSERT_EQ(want, field) << text;
  }
}

TEST(NumberTextTest, ExponentEdges) {
  // 10^22 is the last power of ten a double holds exactly, and 9007199254740993 is 2^53 + 1, which
  // it cannot hold. 2.5e-324 rounds up to the smallest subnormal and 2e-324 down to zero;
  // 1.7976931348623158e308 rounds to the largest double, while the same number ending in 9
  // overflows.
  for (const char* text : {"1e22",
                           "1e23",
                           "9007199254740992e22",
                           "9007199254740993e-22",
                           "4.35e0",
                           "1e-22",
                           "1e-23",
                           "123456789012345678e-30",
                           "2.5e-324",
                           "2e-324",
                           "1.7976931348623158e308",
                           "1.7976931348623159e308",
                           "1e0000000000000000000000005",
                           "1e-0",
                           "+0e5",
                           "-0e5",
                           "-0e-999999999",
                           "1e99999999999999999999",
                           "1.000000000000000021e-05",
                           "+.5E1",
                           "5e",
                           "5e+",
                           "5e-x",
                           "5ee1",
                           "1e5.5"}) {
    double want = std::strtod(text, nullptr);
    double got = parseLeadingDouble(text);
    EXPECT_EQ(want, got) << text;
    EXPECT_EQ(std::signbit(want), std::signbit(got)) << text;
    double field = 0;
    convertField(text, 0, field);
    EXPECT_EQ(want, field) << text;
    EXPECT_EQ(std::signbit(want), std::signbit(field)) << text;
  }
  EXPECT_EQ(0.0, parseLeadingDouble("1e-400"));
  EXPECT_EQ(HUGE_VAL, parseLeadingDouble("+1e400"));
}

TEST(NumberTextTest, ShortPathEdges) {
  for (const char* text :
       {"9007199254740992", "9007199254740993", "9007199254740993.0", "0.0000000000000000000001",
        "0.00000000000000000000001", "1234567890123456789", "12345678901234567890", "-0.0", "4.35",
        "0.1", "2.675", "8.5.1", "1.5e1", "1.5E-1"}) {
    std::string whole(text);
    // Finds a second point, so "8.5.1" is compared as "8.5". Without any point, find gives npos,
    // and npos + 1 wraps to 0; the search then finds nothing either and substr keeps the whole
    // text.
    std::size_t end = whole.find_first_of(".", whole.find('.') + 1);
    std::string number = whole.substr(0, end);
    EXPECT_EQ(convertWhole(number), parseLeadingDouble(text)) << text;
  }
}

}  // namespace
}  // namespace huva
