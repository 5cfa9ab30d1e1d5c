#include "input/dot_line.h"

#include <cmath>
#include <random>
#include <string>

#include "input/number_text.h"

#include <gtest/gtest.h>

namespace huva {
namespace {

TEST(DotLineTest, Classification) {
  struct Case {
    const char* text;
    LineKind kind;
  } cases[] = {
      {"", LineKind::BLANK},           {" \t\n", LineKind::BLANK},
      {"\r\n", LineKind::BLANK},       {"\v\f", LineKind::BLANK},
      {";", LineKind::COMMENT},        {"   ; 1 2 3 4\n", LineKind::COMMENT},
      {"1 2 3 4\n", LineKind::DOT},    {"x", LineKind::DOT},
      {"\x01", LineKind::DOT},         {"\xa0", LineKind::DOT},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind, classifyLine(c.text)) << c.text;
}

TEST(DotLineTest, FieldsAreConverted) {
  struct Case {
    const char* text;
    DotPoint dot;
  } cases[] = {
      {"1 2 3 4\n", {1, 2, 3, 4}},
      {"1 2 3 4", {1, 2, 3, 4}},
      {"\t 1\t  2 \t3   4 \r\n", {1, 2, 3, 4}},
      {"1 2 3 4 5 6\n", {1, 2, 3, 4}},
      {"- . -.5 3.\n", {0, 0, -0.5, 3}},
      {"1 2\n", {1, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    DotPoint dot{9, 9, 9, 9};
    ASSERT_EQ(LineKind::DOT, parseDotLine(c.text, dot)) << c.text;
    EXPECT_EQ(c.dot.x, dot.x) << c.text;
    EXPECT_EQ(c.dot.y, dot.y) << c.text;
    EXPECT_EQ(c.dot.z, dot.z) << c.text;
    EXPECT_EQ(c.dot.radius, dot.radius) << c.text;
  }
}

TEST(DotLineTest, CommentAndBlankLeaveTheDotAlone) {
  DotPoint dot{1, 2, 3, 4};
  EXPECT_EQ(LineKind::COMMENT, parseDotLine(" ; 5 6 7 8\n", dot));
  EXPECT_EQ(LineKind::BLANK, parseDotLine("  \n", dot));
  EXPECT_EQ(4.0, dot.radius);
  EXPECT_EQ(1.0, dot.x);
}

// Lines of random fields, plain and odd ("--1", "+2", "1e5", "-", ".", long
// digit runs) with any white space between them, convert as their split
// field texts do one by one.
TEST(DotLineTest, SameValuesAsTheFieldTexts) {
  std::mt19937 random(5);
  const std::string pieces[] = {"-", ".", "+", "e", "E", "--", "x"};
  const char spaces[] = {' ', '\t', '\v', '\f', '\r'};
  auto randomField = [&] {
    std::string field;
    int parts = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < parts; ++i) {
      if (random() % 3 == 0) {
        field += pieces[random() % std::size(pieces)];
      } else {
        int digits = static_cast<int>(random() % (random() % 8 == 0 ? 30 : 6));
        for (int d = 0; d < digits; ++d) field += static_cast<char>('0' + random() % 10);
      }
    }
    return field.empty() ? std::string("0") : field;
  };
  for (int i = 0; i < 100000; ++i) {
    std::string line;
    if (random() % 4 == 0) line += spaces[random() % std::size(spaces)];
    int fields = 1 + static_cast<int>(random() % 5);
    for (int f = 0; f < fields; ++f) {
      if (f > 0) line += std::string(1 + random() % 2, spaces[random() % std::size(spaces)]);
      line += randomField();
    }
    if (random() % 2) line += '\n';
    DotPoint dot{};
    ASSERT_EQ(LineKind::DOT, parseDotLine(line, dot)) << line;
    DotFields expected = splitDotLine(line);
    const double want[] = {parseLeadingDouble(expected.x), parseLeadingDouble(expected.y),
                           parseLeadingDouble(expected.z), parseLeadingDouble(expected.radius)};
    const double got[] = {dot.x, dot.y, dot.z, dot.radius};
    for (int f = 0; f < 4; ++f) {
      ASSERT_EQ(want[f], got[f]) << line << " field " << f;
      ASSERT_EQ(std::signbit(want[f]), std::signbit(got[f])) << line << " field " << f;
    }
  }
}

}  // namespace
}  // namespace huva
