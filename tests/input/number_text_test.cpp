#include "input/number_text.h"

#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace huva {
namespace {

TEST(NumberTextTest, CharacterClasses) {
  for (int code = 0; code < 256; ++code) {
    char c = static_cast<char>(code);
    bool white = code == ' ' || code == '\t' || code == '\n' || code == '\v' || code == '\f' ||
                 code == '\r';
    EXPECT_EQ(white, isWhiteSpace(c)) << code;
    EXPECT_EQ(code >= '0' && code <= '9', isDigit(c)) << code;
  }
}

TEST(NumberTextTest, LongestNumberBeginning) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1", 1},         {"-2.5", -2.5},   {".25", 0.25},    {"3.", 3},
      {"-", 0},         {".", 0},         {"-.", 0},        {"", 0},
      {"  \t7", 7},     {"+7", 7},        {"12abc", 12},    {"1e3", 1000},
      {"1e", 1},        {"1e+", 1},       {"2E-2", 0.02},   {"0x10", 0},
      {"inf", 0},       {"nan", 0},       {"-infinity", 0}, {"1,5", 1},
      {"5-3", 5},       {"007.50", 7.5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, parseLeadingDouble(c.text)) << c.text;
}

TEST(NumberTextTest, SignOfZeroAndRangeAreStrtods) {
  EXPECT_TRUE(std::signbit(parseLeadingDouble("-0")));
  EXPECT_TRUE(std::signbit(parseLeadingDouble("-.0")));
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

TEST(NumberTextTest, ShortPathEdges) {
  for (const char* text : {"9007199254740992", "9007199254740993", "9007199254740993.0",
                           "0.0000000000000000000001", "0.00000000000000000000001",
                           "1234567890123456789", "12345678901234567890", "-0.0", "4.35",
                           "0.1", "2.675", "8.5.1", "1.5e1", "1.5E-1"}) {
    std::string whole(text);
    std::size_t end = whole.find_first_of(".", whole.find('.') + 1);
    std::string number = whole.substr(0, end);
    EXPECT_EQ(convertWhole(number), parseLeadingDouble(text)) << text;
  }
}

}  // namespace
}  // namespace huva
