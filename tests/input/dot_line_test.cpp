#include "input/dot_line.h"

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

}  // namespace
}  // namespace huva
