#include "input/unchanged_input.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "input/string_line_source.h"

namespace huva {
namespace {

// A file whose text may be replaced between passes, read as fgets reads
// (by the memory line source the converted inputs use).
class ChangingSource final : public LineSource {
 public:
  explicit ChangingSource(std::string text) : text_(std::move(text)) {}
  // Takes effect from the next pass on; call it after a rewind.
  void replace(std::string text) { text_ = StringLineSource(std::move(text)); }
  void failNextRead() { fail_ = true; }

  ReadStatus readLine(std::size_t limit, std::string_view& text) override {
    return fail_ ? ReadStatus::ERROR : text_.readLine(limit, text);
  }
  ReadStatus readBlock(std::string_view& block) override { return text_.readBlock(block); }
  bool rewind() override { return text_.rewind(); }

 private:
  StringLineSource text_;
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

// The digest of the lines the validation read, made of blocks digested
// apart, is the reference from the first pass on.
TEST(UnchangedInput, TheValidationsDigestIsTheReference) {
  const std::vector<std::string> lines = {"1 2 3 4\n", "\n", "; a comment\n", "5 6 7 8\n"};
  for (std::size_t cut = 0; cut <= lines.size(); ++cut) {
    LineDigest before, after, whole;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      (i < cut ? before : after).take(lines[i]);
      whole.take(lines[i]);
    }
    before.append(after);
    EXPECT_TRUE(before.sameLines(whole)) << cut;

    ChangingSource file("1 2 3 4\n\n; a comment\n5 6 7 9\n");  // changed before the walk
    UnchangedInput in(file);
    in.expect(before);
    EXPECT_EQ(ReadStatus::ERROR, readPass(in)) << cut;
    EXPECT_TRUE(in.changed());
  }
  ChangingSource file(DOTS);
  UnchangedInput in(file);
  LineDigest digest;
  for (const char* line : {"1 2 3 4\n", "\n", "; a comment\n", "5 6 7 8\n"}) digest.take(line);
  in.expect(digest);
  EXPECT_EQ(ReadStatus::END, readPass(in));
  EXPECT_FALSE(in.changed());
}

// A pass whose reader cuts the lines itself hands their digest on at its
// end: judged as a pass read by lines, the first becomes the reference and
// a later one with other lines ends in ERROR, for good.
TEST(UnchangedInput, APassCutByItsReaderIsJudgedAsOneReadByLines) {
  auto digestOf = [](const std::string& text) {
    StringLineSource lines(text);
    LineDigest digest;
    std::string_view line;
    while (lines.readLine(81, line) == ReadStatus::OK) digest.take(line);
    return digest;
  };
  ChangingSource file(DOTS);
  UnchangedInput in(file);
  EXPECT_EQ(ReadStatus::END, in.endOfLines(digestOf(DOTS)));
  ASSERT_TRUE(in.rewind());
  EXPECT_EQ(ReadStatus::END, readPass(in));
  ASSERT_TRUE(in.rewind());
  EXPECT_EQ(ReadStatus::END, in.endOfLines(digestOf(DOTS)));
  EXPECT_FALSE(in.changed());
  ASSERT_TRUE(in.rewind());
  EXPECT_EQ(ReadStatus::ERROR, in.endOfLines(digestOf(DOTS + "9 9 9 1\n")));
  EXPECT_TRUE(in.changed());
  ASSERT_TRUE(in.rewind());
  EXPECT_EQ(ReadStatus::ERROR, in.endOfLines(digestOf(DOTS)));

  // Lines read by readLine before the reader took over count first.
  ChangingSource split(DOTS);
  UnchangedInput watched(split);
  watched.expect(digestOf(DOTS));
  std::string_view line;
  ASSERT_EQ(ReadStatus::OK, watched.readLine(81, line));
  EXPECT_EQ(ReadStatus::END, watched.endOfLines(digestOf(DOTS.substr(line.size()))));
  EXPECT_FALSE(watched.changed());
}

}  // namespace
}  // namespace huva
