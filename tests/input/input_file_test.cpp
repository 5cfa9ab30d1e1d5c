#include "input/input_file.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../scratch_file.h"

namespace huva {
namespace {

class InputFileTest : public ::testing::Test {
 protected:
  const testing::ScratchFile scratch_{"input_file_test"};

  void write(const std::string& bytes) {
    std::ofstream(scratch_.path(), std::ios::binary) << bytes;
  }
  // Every line's text as readLine hands it out with `limit`.
  std::vector<std::string> lines(std::size_t limit) {
    InputFile in;
    EXPECT_TRUE(in.open(scratch_.path()));
    std::vector<std::string> texts;
    std::string_view text;
    while (in.readLine(limit, text) == ReadStatus::OK) texts.emplace_back(text);
    return texts;
  }
};

TEST_F(InputFileTest, LinesKeepTheirLineFeed) {
  write("1 2 3 4\n\n5 6 7 8");
  EXPECT_EQ((std::vector<std::string>{"1 2 3 4\n", "\n", "5 6 7 8"}), lines(10));
}

TEST_F(InputFileTest, AtMostLimitMinusOneBytesALine) {
  write("abcdef\ngh\n");
  EXPECT_EQ((std::vector<std::string>{"abcd", "ef\n", "gh\n"}), lines(5));
}

TEST_F(InputFileTest, TextEndsAtTheFirstNul) {
  write(std::string("ab\0cd\nef\n", 9));
  EXPECT_EQ((std::vector<std::string>{"ab", "ef\n"}), lines(10));
}

TEST_F(InputFileTest, LinesAcrossBlockBoundariesAreWhole) {
  std::string longLine(200000, 'x');
  std::string bytes;
  for (int i = 0; i < 3; ++i) bytes += longLine + "\n" + "1 2 3 4\n";
  write(bytes);
  std::vector<std::string> got = lines(longLine.size() + 2);
  ASSERT_EQ(6u, got.size());
  EXPECT_EQ(longLine + "\n", got[4]);
  EXPECT_EQ("1 2 3 4\n", got[5]);
}

// What fgets with `limit` gives line after line, each text cut at its
// first NUL byte: the reference for reading in blocks.
std::vector<std::string> referenceLines(const std::string& bytes, std::size_t limit) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = std::min(bytes.size(), at + limit - 1);
    std::size_t feed = bytes.find('\n', at);
    if (feed != std::string::npos && feed < end) end = feed + 1;
    std::string line = bytes.substr(at, end - at);
    texts.push_back(line.substr(0, line.find('\0')));
    at = end;
  }
  return texts;
}

// Random files with lines of every length up to beyond a block, some NUL
// bytes and limits both above and below the longest line: reading in 64 KiB
// blocks gives exactly the lines of fgets, also where a line spans blocks.
TEST_F(InputFileTest, SameLinesAsFgetsAtEveryBlockBoundary) {
  std::mt19937 random(11);
  for (int file = 0; file < 10; ++file) {
    std::string bytes;
    while (bytes.size() < 250000) {
      std::size_t length = random() % 10 == 0 ? random() % 140000 : random() % 100;
      for (std::size_t i = 0; i < length; ++i) {
        bytes += random() % 3000 == 0 ? '\0' : static_cast<char>('0' + random() % 10);
      }
      bytes += '\n';
    }
    if (file % 3 == 0) bytes.pop_back();
    write(bytes);
    for (std::size_t limit : {std::size_t{2}, std::size_t{81}, std::size_t{65536},
                              std::size_t{65537}, std::size_t{1} + random() % 200000}) {
      ASSERT_EQ(referenceLines(bytes, limit), lines(limit))
          << "file " << file << ", limit " << limit;
    }
  }
}

TEST_F(InputFileTest, RewindStartsOver) {
  write("one\ntwo\n");
  InputFile in;
  ASSERT_TRUE(in.open(scratch_.path()));
  std::string_view text;
  ASSERT_EQ(ReadStatus::OK, in.readLine(10, text));
  ASSERT_EQ(ReadStatus::OK, in.readLine(10, text));
  EXPECT_EQ(ReadStatus::END, in.readLine(10, text));
  ASSERT_TRUE(in.rewind());
  ASSERT_EQ(ReadStatus::OK, in.readLine(10, text));
  EXPECT_EQ("one\n", text);
}

TEST(InputFileErrorTest, DirectoryGivesReadError) {
  InputFile in;
  ASSERT_TRUE(in.open(::testing::TempDir()));
  std::string_view text;
  EXPECT_EQ(ReadStatus::ERROR, in.readLine(10, text));
  EXPECT_FALSE(in.open("/no/such/file.huv"));
}

}  // namespace
}  // namespace huva
