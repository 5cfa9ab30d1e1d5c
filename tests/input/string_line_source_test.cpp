#include "input/string_line_source.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "../scratch_file.h"
#include "input/input_file.h"

namespace huva {
namespace {

// Every line of `in` read with `limit`, as the file reader hands them out.
std::vector<std::string> linesOf(LineSource& in, std::size_t limit) {
  std::vector<std::string> lines;
  std::string_view text;
  while (in.readLine(limit, text) == ReadStatus::OK) lines.emplace_back(text);
  return lines;
}

// The memory source reads exactly as the file reader does, whatever the
// limit: long lines in pieces, NUL bytes ending a line's text, a last line
// without a line feed.
TEST(StringLineSourceTest, ReadsLinesAsTheFileReaderDoes) {
  const std::string texts[] = {
      "",
      "1 2 3 4\n",
      "1 2 3 4",
      "a\n\nb\r\n\n",
      std::string("ab\0cd\nef\n", 9),
      std::string(300, 'x') + "\n" + std::string(5, 'y'),
  };
  testing::ScratchFile scratch("memory-source");
  const std::string& path = scratch.path();
  for (const std::string& text : texts) {
    std::ofstream(path, std::ios::binary) << text;
    for (std::size_t limit : {2, 3, 7, 80, 1000}) {
      InputFile disk;
      ASSERT_TRUE(disk.open(path));
      StringLineSource memory(text);
      std::vector<std::string> expected = linesOf(disk, limit);
      EXPECT_EQ(expected, linesOf(memory, limit)) << limit;
      ASSERT_TRUE(memory.rewind());
      EXPECT_EQ(expected, linesOf(memory, limit)) << limit;
    }
    // With room for no byte, a line is empty and nothing is used up.
    StringLineSource memory(text);
    std::string_view line;
    if (!text.empty()) {
      ASSERT_EQ(ReadStatus::OK, memory.readLine(1, line));
      EXPECT_EQ("", line);
      InputFile disk;
      ASSERT_TRUE(disk.open(path));
      EXPECT_EQ(linesOf(disk, 1000), linesOf(memory, 1000));
    }
  }
}

TEST(StringLineSourceTest, BlockThenEndAndRewind) {
  StringLineSource in("1 2 3 4\n5 6 7 8\n");
  std::string_view text;
  ASSERT_EQ(ReadStatus::OK, in.readLine(100, text));
  EXPECT_EQ("1 2 3 4\n", text);
  std::string_view block;
  ASSERT_EQ(ReadStatus::OK, in.readBlock(block));
  EXPECT_EQ("5 6 7 8\n", block);
  EXPECT_EQ(ReadStatus::END, in.readBlock(block));
  EXPECT_EQ(ReadStatus::END, in.readLine(100, text));
  ASSERT_TRUE(in.rewind());
  ASSERT_EQ(ReadStatus::OK, in.readBlock(block));
  EXPECT_EQ("1 2 3 4\n5 6 7 8\n", block);
}

}  // namespace
}  // namespace huva
