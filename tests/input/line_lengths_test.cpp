#include "input/line_lengths.h"
#include "input/input_file.h"

#include <algorithm>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "../../fuzz/reference_line_size.h"
#include "../scratch_file.h"

namespace huva {
namespace {

std::optional<std::size_t> measure(const std::string& bytes) {
  const testing::ScratchFile file("measure_test");
  std::ofstream(file.path(), std::ios::binary) << bytes;
  InputFile in;
  EXPECT_TRUE(in.open(file.path()));
  std::optional<std::size_t> size = measureLongestLine(in);
  std::string_view text;
  EXPECT_EQ(bytes.empty() ? ReadStatus::END : ReadStatus::OK, in.readLine(1000, text))
      << "the file is rewound";
  return size;
}

TEST(LineLengthsTest, LongestLinePlusTwo) {
  struct Case {
    std::string bytes;
    std::size_t lineSize;
  } cases[] = {
      {"", 2},
      {"\n\n", 2},
      {std::string(10, 'a') + "\n" + std::string(25, 'b') + "\n" + std::string(7, 'c') + "\n", 27},
      {"ab\n" + std::string(30, 'x'), 32},   // the last line has no line end
      {std::string("abc\0defgh\n", 10), 7},  // a NUL ends a line for the measurement
      {"1 2 3 4\r\n", 10},                   // a carriage return counts
      {std::string(100000, '9') + "\n", 100002},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lineSize, measure(c.bytes)) << c.bytes.size();
}

// The byte-by-byte measurement the fuzzers hold it to is the reference.
using huva::fuzzing::referenceLineSize;

// Files of several 64 KiB blocks, with lines that run across block ends and
// some blocks holding NUL bytes, measure as the byte-by-byte reference does.
TEST(LineLengthsTest, SameAsByteByByteAcrossBlocks) {
  std::mt19937 random(7);
  for (int file = 0; file < 40; ++file) {
    std::string bytes;
    bool withNul = file % 2 == 1;
    while (bytes.size() < 300000) {
      std::size_t length = random() % 8 == 0 ? random() % 90000 : random() % 120;
      for (std::size_t i = 0; i < length; ++i) {
        bytes += withNul && random() % 5000 == 0 ? '\0' : static_cast<char>('a' + random() % 26);
      }
      bytes += '\n';
    }
    if (file % 4 == 0) bytes.pop_back();  // no line feed at the end
    EXPECT_EQ(referenceLineSize(bytes), measure(bytes)) << "file " << file;
  }
}

TEST(LineLengthsTest, ReadErrorOnADirectory) {
  InputFile in;
  ASSERT_TRUE(in.open(::testing::TempDir()));
  EXPECT_FALSE(measureLongestLine(in).has_value());
}

}  // namespace
}  // namespace huva
