#include "input/unchanged_input.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace huva {
namespace {

// A file whose text may be replaced between passes, read as fgets reads.
class ChangingSource final : public LineSource {
 public:
  explicit ChangingSource(std::string text) : text_(std::move(text)) {}
  void replace(std::string text) { text_ = std::move(text); }
  void failNextRead() { fail_ = true; }

  ReadStatus readLine(std::size_t limit, std::string_view& text) override {
    if (fail_) return ReadStatus::ERROR;
    if (at_ == text_.size()) return ReadStatus::END;
    std::size_t end = text_.find('\n', at_);
    end = end == std::string::npos ? text_.size() : end + 1;
    end = std::min(end, at_ + limit - 1);
    text = std::string_view(text_).substr(at_, end - at_);
    at_ = end;
    return ReadStatus::OK;
  }
  ReadStatus readBlock(std::string_view& block) override {
    if (at_ == text_.size()) return ReadStatus::END;
    block = std::string_view(text_).substr(at_);
    at_ = text_.size();
    return ReadStatus::OK;
  }
  bool rewind() override {
    at_ = 0;
    return true;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
  bool fail_ = false;
};

// Reads one whole pass by lines; returns the statuses after the lines.
ReadStatus readPass(LineSource& in, std::size_t limit = 81) {
  std::string_view text;
  ReadStatus status;
  while ((status = in.readLine(limit, text)) == ReadStatus::OK) {
  }
  return status;
}

const std::string DOTS = "1 2 3 4\n\n; a comment\n5 6 7 8\n";

TEST(UnchangedInput, TheSameLinesEveryPassEndAsUsual) {
  ChangingSource file(DOTS);
  UnchangedInput in(file);
  for (int pass = 0; pass < 4; ++pass) {
    EXPECT_EQ(ReadStatus::END, readPass(in)) << pass;
    ASSERT_TRUE(in.rewind());
  }
  EXPECT_FALSE(in.changed());
}

// The first pass read to its end is the reference; a later pass that reads
// other lines ends in ERROR, with every line before still handed out.
TEST(UnchangedInput, AnyChangeAfterTheFirstPassEndsTheLaterOneInError) {
  const std::vector<std::pair<const char*, std::string>> changes = {
      {"a line appended", DOTS + "9 9 9 1\n"},
      {"the last line gone", "1 2 3 4\n\n; a comment\n"},
      {"everything gone", ""},
      {"one byte changed", "1 2 3 4\n\n; a comment\n5 6 7 9\n"},
      {"a line end moved, the same bytes", "1 2 3 4\n\n; a comment\n5 6 7\n 8"},
      {"two lines swapped", "\n1 2 3 4\n; a comment\n5 6 7 8\n"},
      {"the line end dropped", "1 2 3 4\n\n; a comment\n5 6 7 8"},
      {"a NUL byte added", DOTS + std::string(1, '\0')},
  };
  for (const auto& [what, changed] : changes) {
    ChangingSource file(DOTS);
    UnchangedInput in(file);
    ASSERT_EQ(ReadStatus::END, readPass(in));
    ASSERT_TRUE(in.rewind());
    file.replace(changed);
    EXPECT_EQ(ReadStatus::ERROR, readPass(in)) << what;
    EXPECT_TRUE(in.changed()) << what;
    // And it stays so: a later pass cannot make it right.
    ASSERT_TRUE(in.rewind());
    file.replace(DOTS);
    EXPECT_EQ(ReadStatus::ERROR, readPass(in)) << what;
  }
}

// Passes read in blocks (the measurements) are neither the reference nor
// compared; the line limit is part of what a pass reads.
TEST(UnchangedInput, OnlyPassesReadByLinesCount) {
  ChangingSource file(DOTS);
  UnchangedInput in(file);
  std::string_view block;
  EXPECT_EQ(ReadStatus::OK, in.readBlock(block));
  EXPECT_EQ(DOTS, block);
  ASSERT_TRUE(in.rewind());
  EXPECT_EQ(ReadStatus::END, readPass(in));
  ASSERT_TRUE(in.rewind());
  file.replace("other text\n");
  EXPECT_EQ(ReadStatus::OK, in.readBlock(block));
  ASSERT_TRUE(in.rewind());
  file.replace(DOTS);
  EXPECT_EQ(ReadStatus::END, readPass(in));
  ASSERT_TRUE(in.rewind());
  EXPECT_EQ(ReadStatus::ERROR, readPass(in, 5));  // the same bytes cut into other lines
  EXPECT_TRUE(in.changed());
}

TEST(UnchangedInput, AReadErrorIsNoChange) {
  ChangingSource file(DOTS);
  UnchangedInput in(file);
  ASSERT_EQ(ReadStatus::END, readPass(in));
  ASSERT_TRUE(in.rewind());
  file.failNextRead();
  EXPECT_EQ(ReadStatus::ERROR, readPass(in));
  EXPECT_FALSE(in.changed());
}

}  // namespace
}  // namespace huva
