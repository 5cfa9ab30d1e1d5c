/*
 * Checks measureLongestLine on files written with known bytes: the result is the longest line's
 * length plus two, and the file must be ready to be read from its start again.
 */
#include "driver/measure.h"

#include <fstream>

#include <gtest/gtest.h>

#include "../scratch_file.h"

namespace huva {
namespace {

std::optional<std::size_t> measure(const std::string& bytes) {
  std::string path = testing::scratchFile("measure_test");
  std::ofstream(path, std::ios::binary) << bytes;
  InputFile in;
  EXPECT_TRUE(in.open(path));
  std::optional<std::size_t> size = measureLongestLine(in);
  std::string_view text;
  // A file left at its end would give END here, so OK on a file with content shows the rewind; an
  // empty file gives END either way.
  EXPECT_EQ(bytes.empty() ? ReadStatus::END : ReadStatus::OK, in.readLine(1000, text))
      << "the file is rewound";
  return size;
}

TEST(MeasureTest, LongestLinePlusTwo) {
  struct Case {
    std::string bytes;
    std::size_t lineSize;
  } cases[] = {
      {"", 2},
      {"\n\n", 2},
      {std::string(10, 'a') + "\n" + std::string(25, 'b') + "\n" + std::string(7, 'c') + "\n", 27},
      {"ab\n" + std::string(30, 'x'), 32},  // the last line has no line end
      {std::string("abc\0defgh\n", 10), 7},  // a NUL ends a line for the measurement
      {"1 2 3 4\r\n", 10},                   // a carriage return counts
      {std::string(100000, '9') + "\n", 100002},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lineSize, measure(c.bytes)) << c.bytes.size();
}

// A directory opens but cannot be read; the empty optional keeps that apart from the 2 of an empty
// file.
TEST(MeasureTest, ReadErrorOnADirectory) {
  InputFile in;
  ASSERT_TRUE(in.open(::testing::TempDir()));
  EXPECT_FALSE(measureLongestLine(in).has_value());
}

}  // namespace
}  // namespace huva
