/*
 * Checks the steps a reader of converted input builds on: a field's text becomes a number, the
 * number and its text become a dot-file field, a source is cut into numbered lines, and dots are
 * gathered into strands. The number tests pair each accepted spelling with refused ones. The line
 * and strand tests compare the whole result, so a lost, extra or reordered entry fails too.
 */
#include "input/reader_kit.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/string_line_source.h"

namespace huva {
namespace {

TEST(ReaderKitTest, NumbersAndTheirDotFileTexts) {
  struct Case {
    const char* text;
    bool number;
    double value;
    const char* dotText;  // what the dot file gets
  } cases[] = {
      {"12.345", true, 12.345, "12.345"},
      {"-0.5", true, -0.5, "-0.5"},
      {".5", true, 0.5, ".5"},
      {"3.", true, 3, "3."},
      {"-0", true, 0, "-0"},
      {"+2", true, 2, "+2"},
      {"1e-05", true, 1e-05, "1e-05"},
      {"-1.5E+3", true, -1500, "-1.5E+3"},
      {"2.5e1", true, 25, "2.5e1"},
      {"1e-400", true, 0, "1e-400"},
      {"", false, 0, ""},
      {"-", false, 0, ""},
      {".", false, 0, ""},
      {"1e", false, 0, ""},
      {"e5", false, 0, ""},
      {"1.2.3", false, 0, ""},
      {"1e+-5", false, 0, ""},
      {"0x10", false, 0, ""},
      {"inf", false, 0, ""},
      {"nan", false, 0, ""},
      {"1,5", false, 0, ""},
      {" 1", false, 0, ""},
      {"--1", false, 0, ""},
      {"1-", false, 0, ""},
  };
  for (const Case& c : cases) {
    std::optional<double> value = readDecimal(c.text);
    // Stops the test on a mismatch, since the value is dereferenced below.
    ASSERT_EQ(c.number, value.has_value()) << c.text;
    if (!c.number) continue;
    EXPECT_EQ(c.value, *value) << c.text;
    EXPECT_EQ(c.dotText, dotFieldText(c.text, *value)) << c.text;
  }
  // Any other text gives the shortest fixed text that reads back as the value.
  EXPECT_EQ("0.30000000000000004", dotFieldText("0,3", 0.30000000000000004));
  EXPECT_EQ("-1500", dotFieldText("-1.5D3", -1500));
  // Negative zero as a value loses its sign, while the readable text "-0" above keeps it.
  EXPECT_EQ("0", dotFieldText("?", -0.0));
}

TEST(ReaderKitTest, WholeNumbers) {
  EXPECT_EQ(7, readWholeNumber("7"));
  EXPECT_EQ(-1, readWholeNumber("-1"));
  EXPECT_EQ(12, readWholeNumber("+12"));
  // The twenty nines exceed 64 bits: overflow gives no value, not a clamped one.
  for (const char* text : {"", "-", "1.0", "1e3", "12a", "99999999999999999999", " 1"}) {
    EXPECT_FALSE(readWholeNumber(text).has_value()) << text;
  }
}

TEST(ReaderKitTest, LinesOfAnyLengthAndEnding) {
  std::string longLine(200000, 'x');
  std::string text = "one\r\ntwo\n\n";
  text += longLine;
  text += "\nlast";
  StringLineSource in(text);
  std::vector<std::pair<std::string, std::int64_t>> lines;
  ASSERT_TRUE(forEachLine(in, [&](std::string_view line, std::int64_t number) {
    // Copies the line, as a view does not own its characters.
    lines.emplace_back(line, number);
    return true;
  }));
  // The empty line takes number 3, so the long one is 4.
  std::vector<std::pair<std::string, std::int64_t>> expected = {
      {"one", 1}, {"two", 2}, {"", 3}, {longLine, 4}, {"last", 5}};
  EXPECT_EQ(expected, lines);
}

// A dot at the point of the dot before it starts a new strand with the same
// key, so that the validator's comparison never meets it.
TEST(ReaderKitTest, TraceBuilderSplitsAtARepeatedPoint) {
  ConvertedInput model;
  TraceBuilder builder(model);
  builder.breakStrand("A");
  builder.addDot({"1", 1}, {"2", 2}, {"3", 3}, "1.9");
  // Repeats the point by value, not by spelling: "1.0" equals 1, so key A appears twice below.
  builder.addDot({"1.0", 1}, {"2", 2}, {"3", 3}, "1.9");
  builder.addDot({"4", 4}, {"2", 2}, {"3", 3}, "1.9");
  builder.breakStrand("B");
  // Same point as the last dot, but the strand was just broken, so no second split follows.
  builder.addDot({"4", 4}, {"2", 2}, {"3", 3}, "1.9");
  EXPECT_EQ("1 2 3 1.9\n\n1.0 2 3 1.9\n4 2 3 1.9\n\n4 2 3 1.9\n", model.dots);
  EXPECT_EQ((std::vector<std::string>{"A", "A", "B"}), model.strandKeys);
  EXPECT_EQ(4, model.dotCount);
}

}  // namespace
}  // namespace huva
