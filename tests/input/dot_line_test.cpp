/*
 * Checks how a line of dot input is classified, how parseDotLine turns it into a DotPoint, and how
 * takeApartDotLine splits and judges the same line for the validator. Small tables fix the
 * expected results for chosen lines. The last test then compares both functions on random lines
 * with a slow, plain reading of the text built on fieldTexts, so that reader and validator cannot
 * drift apart over where a field begins or ends.
 */
#include "input/dot_line.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "input/number_text.h"

#include <gtest/gtest.h>

namespace huva {
namespace {

// DOT is whatever is neither blank nor a comment, and says nothing about the line being well
// formed: "x", a control character and the byte 0xa0, which is not taken as white space, all count
// as DOT.
TEST(DotLineTest, Classification) {
  struct Case {
    const char* text;
    LineKind kind;
  } cases[] = {
      {"", LineKind::BLANK},        {" \t\n", LineKind::BLANK},
      {"\r\n", LineKind::BLANK},    {"\v\f", LineKind::BLANK},
      {";", LineKind::COMMENT},     {"   ; 1 2 3 4\n", LineKind::COMMENT},
      {"1 2 3 4\n", LineKind::DOT}, {"x", LineKind::DOT},
      {"\x01", LineKind::DOT},      {"\xa0", LineKind::DOT},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind, classifyLine(c.text)) << c.text;
}

// A field without digits, such as "-" or ".", reads as 0, a missing field is 0 too, and fields
// after the fourth are ignored.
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
    // Filled with 9 so that a missing field has to be set to 0 and not merely left as it was.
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

// The oracle for the reader and the validator's split: the first four runs
// of characters other than white space; a missing one is empty.
std::vector<std::string> fieldTexts(const std::string& line) {
  auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::vector<std::string> texts;
  std::size_t at = 0;
  // Runs four times even on a short line: once `at` is at the end, substr(line.size(), 0) is valid
  // and gives the empty text.
  while (texts.size() < 4) {
    while (at < line.size() && white(line[at])) ++at;
    std::size_t start = at;
    while (at < line.size() && !white(line[at])) ++at;
    texts.push_back(line.substr(start, at - start));
  }
  return texts;
}

// Lines of random fields, plain and odd ("--1", "+2", "1e5", "-", ".", long
// digit runs) with any white space but a line feed between them: the reader
// converts each field as its text converts on its own, and the validator's
// one pass takes apart the same fields and judges their signs, points and
// exponent parts as a plain look at each field's text does.
TEST(DotLineTest, ReaderAndValidatorTakeTheSameFields) {
  // The fixed seed makes a failure come back on the next run.
  std::mt19937 random(5);
  // No piece holds a semicolon or white space, so a random line is never a comment and a field
  // never splits in two; the checks on the line kind and the number of fields rest on this.
  const std::string pieces[] = {"-", ".", "+", "e", "E", "--", "x", "\xa0", "e-", "E+", "e"};
  const char spaces[] = {' ', '\t', '\v', '\f', '\r'};
  auto randomField = [&] {
    std::string field;
    int parts = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < parts; ++i) {
      if (random() % 3 == 0) {
        field += pieces[random() % std::size(pieces)];
      } else {
        // One time in eight a run may reach 29 digits, more than a double can hold exactly;
        // otherwise it has at most 5.
        int digits = static_cast<int>(random() % (random() % 8 == 0 ? 30 : 6));
        for (int d = 0; d < digits; ++d) field += static_cast<char>('0' + random() % 10);
      }
    }
    // All parts may be runs of 0 digits, and an empty field would make the line hold fewer fields
    // than `fields` says.
    return field.empty() ? std::string("0") : field;
  };
  for (int i = 0; i < 100000; ++i) {
    std::string line;
    if (random() % 4 == 0) line += spaces[random() % std::size(spaces)];
    // One to five fields, so that both missing fields and a surplus one occur.
    int fields = 1 + static_cast<int>(random() % 5);
    for (int f = 0; f < fields; ++f) {
      if (f > 0) line += std::string(1 + random() % 2, spaces[random() % std::size(spaces)]);
      line += randomField();
    }
    if (random() % 2) line += '\n';
    const std::vector<std::string> texts = fieldTexts(line);

    DotPoint dot{};
    ASSERT_EQ(LineKind::DOT, parseDotLine(line, dot)) << line;
    const double got[] = {dot.x, dot.y, dot.z, dot.radius};
    for (int f = 0; f < 4; ++f) {
      double want = parseLeadingDouble(texts[f]);
      ASSERT_EQ(want, got[f]) << line << " field " << f;
      // -0.0 equals 0.0 in the comparison above, so a lost minus sign shows only here.
      ASSERT_EQ(std::signbit(want), std::signbit(got[f])) << line << " field " << f;
    }

    const DotLineParts parts = takeApartDotLine(line);
    // Looks at the whole line, so a bad character in a surplus fifth field counts as well.
    bool valid = line.find_first_not_of("0123456789-.+eE \t\n\v\f\r") == std::string::npos;
    ASSERT_EQ(valid, parts.validCharacters) << line;
    ASSERT_EQ(fields >= 4, parts.fourFields) << line;
    // The form of the fields is compared only where the line has all four.
    for (int f = 0; f < (fields >= 4 ? 4 : 0); ++f) {
      const std::string& text = texts[f];
      const FieldForm& form = parts.fields[f];
      ASSERT_EQ(text, form.text) << line << " field " << f;
      std::size_t e = text.find_first_of("eE");
      // Without an exponent letter `e` is npos and the mantissa is the whole text.
      const std::string mantissa = text.substr(0, e);
      ASSERT_EQ(std::count(mantissa.begin(), mantissa.end(), '.'), form.points) << line;
      ASSERT_EQ(std::count(mantissa.begin(), mantissa.end(), '-'), form.minusSigns) << line;
      // A sign is misplaced anywhere but in first place, hence the search from index 1: "-1" has
      // one minus, well placed, while "--1" has two and the second is misplaced.
      ASSERT_EQ(mantissa.find('-', 1) != std::string::npos, form.misplacedMinus) << line;
      ASSERT_EQ(mantissa.find('+', 1) != std::string::npos, form.misplacedPlus) << line;
      ASSERT_EQ(e != std::string::npos, form.hasExponent) << line;
      if (e != std::string::npos && valid) {
        std::string exponent = text.substr(e + 1);
        // One sign may lead the exponent: "1e-5" leaves "5" and is well formed, "1e--5" leaves
        // "-5" and is not. "e5" fails too, for want of a digit before the letter.
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
        bool wellFormed = !exponent.empty() &&
                          exponent.find_first_not_of("0123456789") == std::string::npos &&
                          mantissa.find_first_of("0123456789") != std::string::npos;
        ASSERT_EQ(!wellFormed, form.malformedExponent) << line;
      }
    }
  }
}

}  // namespace
}  // namespace huva
