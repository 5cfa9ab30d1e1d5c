// The validation pass cut into blocks and checked on several threads gives
// what one pass over the lines gives: the same console text, the same
// verdict, the same facts for the walk, for any block size and any number of
// threads. The reference here is that pass itself, written plainly: lines
// read with the measured read limit, checked one by one.
#include "input/validator.h"

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../scratch_file.h"
#include "input/input_file.h"
#include "input/line_lengths.h"
#include "input/string_line_source.h"

namespace huva {
namespace {

struct Outcome {
  Validation verdict;
  std::string console;
  DotFileFacts facts;
};

void expectSame(const Outcome& expected, const Outcome& got) {
  EXPECT_EQ(expected.verdict, got.verdict);
  EXPECT_EQ(expected.console, got.console);
  if (expected.verdict != Validation::PASSED || got.verdict != Validation::PASSED) return;
  EXPECT_EQ(expected.facts.lineSize, got.facts.lineSize);
  EXPECT_EQ(expected.facts.dotLines, got.facts.dotLines);
  EXPECT_EQ(expected.facts.blankAfterFirstDot, got.facts.blankAfterFirstDot);
  EXPECT_EQ(expected.facts.strands, got.facts.strands);
  EXPECT_EQ(expected.facts.strandsOfSeveral, got.facts.strandsOfSeveral);
  EXPECT_EQ(expected.facts.firstStrandOfSeveral, got.facts.firstStrandOfSeveral);
  EXPECT_EQ(expected.facts.lastDotLine, got.facts.lastDotLine);
  EXPECT_TRUE(expected.facts.lines.sameLines(got.facts.lines));
}

// One pass over the lines, as the validation was before it learned to cut.
Outcome lineByLine(const std::string& bytes, const ValidationChoices& choices) {
  StringLineSource in(bytes);
  Outcome out;
  OutputStream console = OutputStream::inMemory();
  const std::size_t limit = *measureLongestLine(in);
  console.write("\n     Testing input file: dots.huv\nLine 0: ");
  DotLineChecker checker(choices.sizes);
  bool errors = false, blank = false;
  std::int64_t count = 0, run = 0;
  std::vector<std::int64_t> strands;
  std::string_view text;
  while (in.readLine(limit, text) == ReadStatus::OK) {
    out.facts.lines.take(text);
    const LineKind kind = classifyLine(text);
    if (kind == LineKind::BLANK) {
      blank = true;
      out.facts.blankAfterFirstDot |= count > 0;
      continue;
    }
    if (kind == LineKind::COMMENT) continue;
    if (count > 0 && blank) {
      strands.push_back(run);
      run = 0;
    }
    ++run;
    const std::string_view message = checker.check(text, !(choices.multipleComposites && blank));
    blank = false;
    console.write(message);
    errors |= !message.empty();
    console.write("\r   * Line " + std::to_string(++count) + ": ");
    out.facts.lastDotLine = text;
  }
  if (count > 0) strands.push_back(run);
  console.write("\r                               ");
  if (errors) {
    writeFaultyInputVerdict(console);
  } else {
    console.write("\r     Input file passed error tests.");
  }
  console.flush();
  out.verdict = errors ? Validation::FAILED : Validation::PASSED;
  out.console = console.contents();
  out.facts.lineSize = limit;
  out.facts.dotLines = count;
  out.facts.strands = static_cast<std::int64_t>(strands.size());
  for (std::int64_t dots : strands) out.facts.strandsOfSeveral += dots > 1;
  out.facts.firstStrandOfSeveral = !strands.empty() && strands[0] > 1;
  return out;
}

Outcome validate(LineSource& in, const ValidationChoices& choices) {
  Outcome out;
  OutputStream console = OutputStream::inMemory();
  out.verdict = validateDotFile(in, "dots.huv", choices, console, out.facts);
  console.flush();
  out.console = console.contents();
  return out;
}

class ValidationPassTest : public ::testing::Test {
 protected:
  const testing::ScratchFile scratch_{"validation_pass_test"};

  // Checks `bytes` from a file on every cut and every thread count.
  void expectEveryCutAlike(const std::string& bytes, const char* what) {
    std::ofstream(scratch_.path(), std::ios::binary | std::ios::trunc) << bytes;
    for (bool multiple : {false, true}) {
      ValidationChoices choices;
      choices.multipleComposites = multiple;
      const Outcome expected = lineByLine(bytes, choices);
      for (int threads : {1, 2, 3, 8, 64}) {
        for (std::size_t block : {1, 2, 3, 5, 13, 64, 4096, 10000, 128 * 1024}) {
          SCOPED_TRACE(std::string(what) + ", /m " + std::to_string(multiple) + ", threads " +
                       std::to_string(threads) + ", blocks of " + std::to_string(block));
          choices.threads = threads;
          choices.blockSize = block;
          if (block < 4096) {
            // The file read straight into blocks this small would take a
            // read a block: the same bytes from memory cut the same way.
            StringLineSource text(bytes);
            expectSame(expected, validate(text, choices));
            continue;
          }
          InputFile file;
          ASSERT_TRUE(file.open(scratch_.path()));
          expectSame(expected, validate(file, choices));
          // Left at its first byte.
          std::string_view first;
          if (!bytes.empty() && expected.verdict == Validation::PASSED) {
            ASSERT_EQ(ReadStatus::OK, file.readLine(expected.facts.lineSize, first));
            EXPECT_EQ(0u, bytes.find(first));
          }
        }
      }
    }
  }
};

const std::string SOUND = "1 2 3 4\n5 6 7 0.5\n; a note\n8 9 10 0.7\n";

TEST_F(ValidationPassTest, EveryKindOfFileOnEveryCut) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no dot line", "; only a note\n\n   \n"},
      {"one dot", "1 2 3 4\n"},
      {"sound lines", SOUND},
      {"no line feed at the end", SOUND + "11 12 13 0.5"},
      {"CR LF line ends", "1 2 3 4\r\n5 6 7 0.5\r\n\r\n8 9 10 1\r\n"},
      {"carriage returns alone: one long line", "1 2 3 4\r5 6 7 0.5\r8 9 10 1\r"},
      {"faulty lines at the start, middle and end",
       "a 2 3 4\n" + SOUND + "1 2 3\n" + SOUND + "1.2.3 1 1 1\n"},
      // Repeats: within the file, across a blank line (exempt under /m),
      // after a faulty line that reaches the comparison and one that does not.
      {"repeated coordinates", "1 2 3 4\n1 2 3 5\n\n1 2 3 6\n1.2.3 2 3 4\n1.2.3 2 3 4\n1 2\n"
                               "1.2.3 2 3 9\n\n\n1 2\n1.2.3 2 3 1\n"},
      {"strands", "\n\n1 2 3 4\n\n5 6 7 8\n9 9 9 9\n\n\n1 1 1 1\n2 2 2 2\n3 3 3 3\n\n4 4 4 4\n\n"},
      {"NUL bytes", std::string("1 2 3 4\0garbage\n5 6 7 8\n", 24) + SOUND +
                        std::string("9 9 9 9\0", 8) + std::string(300, 'x') + "\n7 7 7 7\n"},
      {"a NUL byte in the first line", std::string("\0\n1 2 3 4\n", 10)},
      {"a NUL byte cuts the longest line", std::string(40, ' ') + "1 2 3 4\n" +
                                               std::string("5 6 7 8 \0", 9) + std::string(60, ' ') +
                                               "\n9 9 9 9\n"},
      {"a line longer than any block", SOUND + std::string(200000, ' ') + "1 1 1 1\n" + SOUND},
      {"out of range and exponents", "1e149 2 3 4\n1e150 2 3 4\n-1E-400 2 3 1e+2\n1 2 3 1e\n"},
  };
  for (const auto& c : cases) expectEveryCutAlike(c.bytes, c.what);
}

// Random files of every kind of line, faulty ones rare, cut anywhere.
TEST_F(ValidationPassTest, RandomFilesOnEveryCut) {
  std::mt19937 random(21);
  const char* pieces[] = {"1 2 3 4", "-1.5 .5 3. 0.7", "1 2 3 4", "5 6 7 8", "",
                          "; note", "  \t", "1 2 3",   "x 1 2 3", "1 2 3 4\r",
                          "1.2.3 1 1 1", "1e400 0 0 1", "1 2 3 4 5 6", "1  2\t3 4 "};
  for (int file = 0; file < 12; ++file) {
    std::string bytes;
    const int lines = 20 + static_cast<int>(random() % 200);
    for (int i = 0; i < lines; ++i) {
      bytes += random() % 3 == 0 ? pieces[random() % std::size(pieces)] : "1 2 3 4";
      if (random() % 4 == 0) bytes += std::to_string(i);  // fewer repeats
      if (file % 4 == 3 && random() % 50 == 0) bytes += '\0';
      bytes += '\n';
    }
    if (file % 2 == 1) bytes.pop_back();
    expectEveryCutAlike(bytes, ("random file " + std::to_string(file)).c_str());
  }
}

// Text in memory, as a converted input hands it on, and a source that hands
// out its bytes in odd pieces, give the same as the file.
TEST(ValidationPassSources, MemoryTextAndOddPiecesAreLikeAFile) {
  const std::string bytes = "1 2 3 4\n\n5 6 7 8\n1 2\n5 6 7 9\n" + std::string(1000, ' ') + "0 0 0 1";
  ValidationChoices choices;
  const Outcome expected = lineByLine(bytes, choices);
  // Pieces of 1 to 7 bytes.
  class Pieces final : public LineSource {
   public:
    explicit Pieces(std::string text) : text_(std::move(text)) {}
    ReadStatus readLine(std::size_t, std::string_view&) override { return ReadStatus::ERROR; }
    ReadStatus readBlock(std::string_view& block) override {
      if (at_ == text_.size()) return ReadStatus::END;
      block = std::string_view(text_).substr(at_, 1 + at_ % 7);
      at_ += block.size();
      return ReadStatus::OK;
    }
    bool rewind() override {
      at_ = 0;
      return true;
    }

   private:
    std::string text_;
    std::size_t at_ = 0;
  };
  for (int threads : {1, 3}) {
    for (std::size_t block : {1, 10, 1 << 17}) {
      choices.threads = threads;
      choices.blockSize = block;
      StringLineSource memory(bytes);
      expectSame(expected, validate(memory, choices));
      Pieces pieces(bytes);
      expectSame(expected, validate(pieces, choices));
    }
  }
}

// A read error: the whole lines read before it are checked and shown, the
// line it cuts off is not, and no verdict follows; alike on every cut. A
// source that fails at once shows nothing, as a file that cannot be read at
// all (a folder) does.
TEST(ValidationPassSources, AReadErrorShowsTheWholeLinesBeforeIt) {
  class FailingAt final : public LineSource {
   public:
    FailingAt(std::string text, std::size_t failAt) : text_(std::move(text)), failAt_(failAt) {}
    ReadStatus readLine(std::size_t, std::string_view&) override { return ReadStatus::ERROR; }
    ReadStatus readBlock(std::string_view& block) override {
      if (at_ == failAt_) return ReadStatus::ERROR;
      block = std::string_view(text_).substr(at_, std::min<std::size_t>(5, failAt_ - at_));
      at_ += block.size();
      return ReadStatus::OK;
    }
    bool rewind() override {
      at_ = 0;
      return true;
    }

   private:
    std::string text_;
    std::size_t failAt_;
    std::size_t at_ = 0;
  };
  const std::string bytes = "1 2 3 4\nx\n5 6 7 8\n9 9 9 9\n";
  const std::string start = "\n     Testing input file: dots.huv\nLine 0: ";
  const struct {
    std::size_t failAt;
    std::string console;
  } cases[] = {
      {0, ""},
      {5, ""},
      {8, start + "\r   * Line 1: "},
      {17, start + "\r   * Line 1: Invalid character(s) found on this line\n\r   * Line 2: "},
      {18, start + "\r   * Line 1: Invalid character(s) found on this line\n\r   * Line 2: "
                   "\r   * Line 3: "},
      {bytes.size(), start + "\r   * Line 1: Invalid character(s) found on this line\n"
                             "\r   * Line 2: \r   * Line 3: \r   * Line 4: "},
  };
  for (const auto& c : cases) {
    for (int threads : {1, 2, 8}) {
      for (std::size_t block : {1, 4, 1 << 17}) {
        SCOPED_TRACE("fails at " + std::to_string(c.failAt) + ", threads " +
                     std::to_string(threads) + ", blocks of " + std::to_string(block));
        ValidationChoices choices;
        choices.threads = threads;
        choices.blockSize = block;
        FailingAt in(bytes, c.failAt);
        const Outcome out = validate(in, choices);
        EXPECT_EQ(Validation::READ_ERROR, out.verdict);
        EXPECT_EQ(c.console, out.console);
      }
    }
  }
}

}  // namespace
}  // namespace huva
