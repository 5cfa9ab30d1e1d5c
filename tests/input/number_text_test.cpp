#include "input/number_text.h"

#include <cmath>

#include <gtest/gtest.h>

namespace huva {
namespace {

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

}  // namespace
}  // namespace huva
