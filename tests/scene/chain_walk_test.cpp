// The chain walk driven from strings: what it hands the writer, in which
// order, and what it does when a read fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/line_digest.h"
#include "input/line_source.h"
#include "input/unchanged_input.h"
#include "input/string_line_source.h"
#include "input/validator.h"
#include "output/output_stream.h"
#include "scene/chain_writer.h"
#include "scene/dot_read_ahead.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

// A dot file held in memory, read as fgets would (by the memory line source
// the converted inputs use); `failOnRead(pass, line)` makes the given line
// read of the given pass (1 for the first, counted by rewinds) fail, as a
// failing disk would. With `readBytes(step)` it also reads into a reader's
// memory, as the input file does, at most `step` bytes a read; there a read
// fails when it reaches `failOnByte`'s offset, which loses the line it is in
// as failing on that line's read does.
class StringSource final : public LineSource {
 public:
  explicit StringSource(std::string text) : text_(std::move(text)) {}

  void failOnRead(int pass, int line) {
    failPass_ = pass;
    failLine_ = line;
  }
  void readBytes(std::size_t step) { step_ = step; }
  void failOnByte(int pass, std::size_t offset, bool throws = false) {
    failPass_ = pass;
    failByte_ = offset;
    throws_ = throws;
  }
  // The digests the readers handed on at the ends of their passes.
  const std::vector<LineDigest>& endsOfLines() const { return ends_; }
  // The read fails by throwing, as a failed allocation would.
  void throwOnRead(int pass, int line) {
    failOnRead(pass, line);
    throws_ = true;
  }
  int passes() const { return pass_; }
  int linesRead() const { return linesRead_; }  // by every pass

  ReadStatus readLine(std::size_t limit, std::string_view& text) override {
    ++line_;
    ++linesRead_;
    if (pass_ == failPass_ && line_ == failLine_) {
      if (throws_) throw std::bad_alloc();
      return ReadStatus::ERROR;
    }
    return text_.readLine(limit, text);
  }
  ReadStatus readBlock(std::string_view& block) override { return text_.readBlock(block); }
  bool rewind() override {
    line_ = 0;
    at_ = 0;
    ++pass_;
    return text_.rewind();
  }
  bool readsInto() const override { return step_ > 0; }
  ReadStatus readInto(char* at, std::size_t room, std::size_t& got) override {
    got = 0;
    const bool failing = pass_ == failPass_ && failByte_ != std::string::npos;
    if (failing && at_ >= failByte_) {
      if (throws_) throw std::bad_alloc();
      return ReadStatus::ERROR;
    }
    const std::string& text = text_.text();
    if (at_ == text.size()) return ReadStatus::END;
    got = std::min({room, step_, text.size() - at_, failing ? failByte_ - at_ : text.size()});
    std::memcpy(at, text.data() + at_, got);
    at_ += got;
    return ReadStatus::OK;
  }
  ReadStatus endOfLines(const LineDigest& read) override {
    ends_.push_back(read);
    return ReadStatus::END;
  }

 private:
  StringLineSource text_;
  std::size_t step_ = 0;
  std::size_t at_ = 0;
  std::size_t failByte_ = std::string::npos;
  std::vector<LineDigest> ends_;
  int pass_ = 1;
  int line_ = 0;
  int linesRead_ = 0;
  int failPass_ = 0;
  int failLine_ = 0;
  bool throws_ = false;
};

std::string point(const DotPoint& d) {
  char text[96];
  std::snprintf(text, sizeof text, "%g,%g,%g r%g", d.x, d.y, d.z, d.radius);
  return text;
}

// Writes down every call in a line of its own.
class RecordingWriter final : public SceneWriter {
 public:
  explicit RecordingWriter(bool measuring = false) : wantsMeasuring_(measuring) {}

  std::vector<std::string> calls;

  void writeEmptyModel() override { calls.push_back("empty"); }
  void writePreamble() override { calls.push_back("preamble"); }
  void openModel(const ModelOutline& o) override {
    calls.push_back(std::string("model") + (o.hasStrands ? " strands" : "") + " filled " +
                    std::to_string(o.filledStrands));
    lastDot = point(o.lastDot);
  }
  std::string lastDot;  // the outline's
  void openStrand(bool separated) override {
    calls.push_back(separated ? "strand apart" : "strand");
  }
  void closeStrand(const Extents& b) override {
    char text[96];
    std::snprintf(text, sizeof text, "close strand x %g..%g", b.minX, b.maxX);
    calls.push_back(text);
  }
  void closeModel(const Extents& b) override {
    char text[96];
    std::snprintf(text, sizeof text, "close model x %g..%g", b.minX, b.maxX);
    calls.push_back(text);
  }
  bool wantsMeasuringPass() const override { return wantsMeasuring_; }
  void beginPass(bool measuring) override { calls.push_back(measuring ? "measure" : "write"); }
  void writeDot(const DotPoint& d) override { calls.push_back("dot " + point(d)); }
  void writeCylinder(const Segment& s) override {
    calls.push_back("cylinder " + point(s.from) + " > " + point(s.to));
  }
  void writeTaper(const Segment& s, const Taper&) override {
    calls.push_back("taper " + point(s.from) + " > " + point(s.to));
  }

 private:
  bool wantsMeasuring_;
};

struct Walk {
  ChainResult result;
  std::vector<std::string> calls;
  std::string console;
  std::string lastDot;
};

Walk walk(const std::string& dots, const SceneSettings& settings = {},
          StringSource* given = nullptr, bool measuring = false, int readAhead = 0,
          const DotFileFacts* facts = nullptr, std::size_t lineSize = 200) {
  StringSource own(dots);
  StringSource& source = given ? *given : own;
  RecordingWriter writer(measuring);
  OutputStream console = OutputStream::inMemory();
  ChainResult result =
      writeChain(source, lineSize, settings, writer, console, readAhead, facts);
  console.flush();
  return {result, writer.calls, console.contents(), writer.lastDot};
}

SceneSettings with(void (*set)(SceneSettings&)) {
  SceneSettings s;
  set(s);
  return s;
}

using Calls = std::vector<std::string>;

const std::string TWO_STRANDS =
    "; a comment line\n"
    "0 0 0 1\n"
    "2 0 0 1\n"
    "\n"
    "5 0 0 1\n"
    "7 0 0 0.5\n";

TEST(ChainWalkTest, OneStrandJoinsEachDotToTheOneBefore) {
  Walk w = walk("0 0 0 1\n2 0 0 1\n4 0 0 0.5\n");
  EXPECT_EQ(ChainResult::DONE, w.result);
  EXPECT_EQ((Calls{"preamble", "model filled 1", "dot 0,0,0 r1", "cylinder 0,0,0 r1 > 2,0,0 r1",
                   "dot 2,0,0 r1", "taper 2,0,0 r1 > 4,0,0 r0.5", "dot 4,0,0 r0.5",
                   "close strand x -1..4.5", "close model x -1..4.5"}),
            w.calls);
  EXPECT_NE(std::string::npos, w.console.find("\r     Connecting dot 2 to dot 3"));
  EXPECT_NE(std::string::npos, w.console.find("\r     3 dots connected.\n"));
}

TEST(ChainWalkTest, ABridgeJoinsStrandsWithoutAProgressLine) {
  Walk w = walk(TWO_STRANDS);
  EXPECT_EQ(
      (Calls{"preamble", "model strands filled 2", "dot 0,0,0 r1", "cylinder 0,0,0 r1 > 2,0,0 r1",
             "dot 2,0,0 r1", "close strand x -1..3", "strand", "cylinder 2,0,0 r1 > 5,0,0 r1",
             "dot 5,0,0 r1", "taper 5,0,0 r1 > 7,0,0 r0.5", "dot 7,0,0 r0.5",
             // A later strand's box starts from the origin.
             "close strand x 0..7.5", "close model x -1..7.5"}),
      w.calls);
  EXPECT_EQ(std::string::npos, w.console.find("Connecting dot 3 to dot 4"));
  EXPECT_NE(std::string::npos, w.console.find("\r     3 dots connected.\n"));
}

TEST(ChainWalkTest, StrandsStandApartUnderM) {
  Walk w = walk(TWO_STRANDS, with([](SceneSettings& s) { s.multipleComposites = true; }));
  EXPECT_EQ((Calls{"preamble", "model strands filled 2", "dot 0,0,0 r1",
                   "cylinder 0,0,0 r1 > 2,0,0 r1", "dot 2,0,0 r1", "close strand x -1..3",
                   "strand apart", "dot 5,0,0 r1", "taper 5,0,0 r1 > 7,0,0 r0.5", "dot 7,0,0 r0.5",
                   "close strand x 0..7.5", "close model x -1..7.5"}),
            w.calls);
}

TEST(ChainWalkTest, ClosingConnectionUnlessTheFirstDotIsRepeated) {
  const SceneSettings close = with([](SceneSettings& s) { s.closeChain = true; });
  Walk open = walk("0 0 0 1\n2 0 0 1\n2 2 0 1\n", close);
  ASSERT_EQ(10u, open.calls.size());
  EXPECT_EQ("dot 2,2,0 r1", open.calls[6]);
  EXPECT_EQ("cylinder 2,2,0 r1 > 0,0,0 r1", open.calls[7]);
  EXPECT_EQ("close strand x -1..3", open.calls[8]);
  EXPECT_NE(std::string::npos, open.console.find("\r     4 dots connected.\n"));

  Walk closed = walk("0 0 0 1\n2 0 0 1\n2 2 0 1\n0 0 0 1\n", close);
  EXPECT_EQ("dot 0,0,0 r1", closed.calls[closed.calls.size() - 3]);
  EXPECT_EQ(std::string::npos, closed.console.find("Connecting dot 4 to dot 5"));
}

TEST(ChainWalkTest, SpheresOnlyAndConnectorsOnly) {
  Walk spheres = walk(TWO_STRANDS, with([](SceneSettings& s) { s.spheresOnly = true; }));
  for (const std::string& call : spheres.calls) {
    EXPECT_EQ(std::string::npos, call.find("cylinder")) << call;
    EXPECT_EQ(std::string::npos, call.find("taper")) << call;
  }
  EXPECT_NE(std::string::npos, spheres.console.find("\r     3 dots connected.\n"));

  Walk tubes = walk(TWO_STRANDS, with([](SceneSettings& s) { s.connectorsOnly = true; }));
  EXPECT_EQ(
      (Calls{"preamble", "model strands filled 2", "cylinder 0,0,0 r1 > 2,0,0 r1",
             "close strand x -1..3", "strand", "cylinder 2,0,0 r1 > 5,0,0 r1",
             "taper 5,0,0 r1 > 7,0,0 r0.5", "close strand x 0..7.5", "close model x -1..7.5"}),
      tubes.calls);
}

TEST(ChainWalkTest, ConnectorsOnlyCountsTheStrandsThatHoldAConnector) {
  struct Case {
    const char* dots;
    bool apart;
    const char* model;
  } cases[] = {
      {"0 0 0 1\n\n2 0 0 1\n", false, "model strands filled 1"},  // the bridge lands in strand 2
      {"0 0 0 1\n\n2 0 0 1\n", true, "model strands filled 0"},   // nothing at all
      {"0 0 0 1\n1 0 0 1\n\n2 0 0 1\n", true, "model strands filled 1"},
      {"0 0 0 1\n1 0 0 1\n\n2 0 0 1\n3 0 0 1\n", true, "model strands filled 2"},
  };
  for (const Case& c : cases) {
    SceneSettings s;
    s.connectorsOnly = true;
    s.multipleComposites = c.apart;
    EXPECT_EQ(c.model, walk(c.dots, s).calls[1]) << c.dots << " apart " << c.apart;
  }
}

TEST(ChainWalkTest, DegenerateTapersAreLeftOutButCounted) {
  // The second sphere lies inside the first; a negative smaller radius.
  Walk w = walk("0 0 0 3\n1 0 0 1\n5 0 0 -1\n9 0 0 2\n");
  EXPECT_EQ((Calls{"preamble", "model filled 1", "dot 0,0,0 r3", "dot 1,0,0 r1", "dot 5,0,0 r-1",
                   "dot 9,0,0 r2", "close strand x -3..11", "close model x -3..11"}),
            w.calls);
  EXPECT_NE(std::string::npos, w.console.find("\r     4 dots connected.\n"));
}

TEST(ChainWalkTest, ForcedCylindersBetweenDifferentRadii) {
  Walk w = walk("0 0 0 3\n1 0 0 1\n", with([](SceneSettings& s) { s.cylindersOnly = true; }));
  EXPECT_EQ("cylinder 0,0,0 r3 > 1,0,0 r1", w.calls[3]);
}

TEST(ChainWalkTest, NoDotWritesNothingButTellsTheWriter) {
  Walk w = walk("; only a comment\n\n");
  EXPECT_EQ(ChainResult::DONE, w.result);
  EXPECT_EQ((Calls{"empty"}), w.calls);
  EXPECT_EQ("\n     No data found!\n", w.console);
}

TEST(ChainWalkTest, AReadErrorOnAnyPassEndsTheWalk) {
  // Pass 1 reads the first dot and outlines the rest; pass 2 writes.
  for (int pass : {1, 2}) {
    for (int line = 1; line <= 6; ++line) {
      StringSource source(TWO_STRANDS);
      source.failOnRead(pass, line);
      Walk w = walk("", {}, &source);
      EXPECT_EQ(ChainResult::READ_ERROR, w.result) << "pass " << pass << " line " << line;
    }
  }
  StringSource late(TWO_STRANDS);
  late.failOnRead(2, 7);  // the read that would find the end
  Walk w = walk("", {}, &late);
  EXPECT_EQ(ChainResult::READ_ERROR, w.result);
  EXPECT_EQ("dot 7,0,0 r0.5", w.calls.back()) << "nothing closes a model that was not read whole";
}

TEST(ChainWalkTest, AMeasuringPassRepeatsTheModelAndStaysOffTheConsole) {
  StringSource source(TWO_STRANDS);
  Walk once = walk(TWO_STRANDS);
  Walk twice = walk("", {}, &source, true);
  EXPECT_EQ(3, source.passes());
  Calls expected{"measure"};
  expected.insert(expected.end(), once.calls.begin(), once.calls.end());
  expected.push_back("write");
  expected.insert(expected.end(), once.calls.begin(), once.calls.end());
  EXPECT_EQ(expected, twice.calls);
  EXPECT_EQ(once.console, twice.console);
}

// Given what the validation learned of the file, the walk outlines the model
// from it and reads the file once less, with the same calls and console.
TEST(ChainWalkTest, TheValidationsFactsSpareTheOutliningPass) {
  const std::string files[] = {
      TWO_STRANDS,
      "0 0 0 1\n",
      "\n\n0 0 0 1\n1 0 0 1\n\n",
      "0 0 0 1\n\n1 0 0 1\n\n2 0 0 1\n3 0 0 2\n\n\n4 0 0 1\n",
      "; note\n0 0 0 1\n1 0 0 2\n\n2 0 0 1\n3 0 0 2\n4 0 0 1\n",
  };
  void (*const choices[])(SceneSettings&) = {
      [](SceneSettings&) {},
      [](SceneSettings& s) { s.connectorsOnly = true; },
      [](SceneSettings& s) { s.connectorsOnly = s.multipleComposites = true; },
      [](SceneSettings& s) { s.closeChain = true; },
      [](SceneSettings& s) { s.sizes.scaled = true, s.sizes.scale = 2; },
  };
  for (const std::string& file : files) {
    for (auto choose : choices) {
      for (bool measuring : {false, true}) {
        SCOPED_TRACE(file + (measuring ? " measuring" : ""));
        const SceneSettings settings = with(choose);
        StringLineSource text(file);
        OutputStream console = OutputStream::inMemory();
        ValidationChoices validation;
        validation.multipleComposites = settings.multipleComposites;
        DotFileFacts facts;
        ASSERT_EQ(Validation::PASSED, validateDotFile(text, "f", validation, console, facts));
        StringSource outlining(file), told(file);
        const Walk before = walk("", settings, &outlining, measuring);
        const Walk after = walk("", settings, &told, measuring, 0, &facts);
        EXPECT_EQ(before.calls, after.calls);
        EXPECT_EQ(before.console, after.console);
        EXPECT_EQ(before.lastDot, after.lastDot);
        // The outline read every line after the first dot once more.
        EXPECT_GT(outlining.linesRead(), told.linesRead());
      }
    }
  }
}

// ------------------------------------------------------ the read-ahead

// Dots in strands that end just before, at and just after the read-ahead's
// block seams, with comments and runs of blank lines among them.
std::string seamedStrands() {
  const std::size_t block = DotReadAhead::BLOCK_DOTS;
  const std::size_t ends[] = {block - 1, block, block + 1, 2 * block, 3 * block - 1,
                              5 * block, 5 * block + 2};
  std::string text = "; seams\n";
  std::size_t next = 0;
  for (std::size_t dot = 0; dot < 6 * block + 3; ++dot) {
    if (next < std::size(ends) && dot == ends[next]) {
      text += next % 2 == 0 ? "\n" : "\n ; between\n\n";
      ++next;
    }
    if (dot % 1000 == 999) text += "; a comment\n";
    text += std::to_string(dot % 97) + " " + std::to_string(dot) + ".25 0 " +
            (dot % 4 == 3 ? "0.75" : "0.5") + "\n";
  }
  return text;
}

// Dot lines of 8 bytes, many more than a block's dots in the bytes a block
// reads at first, so that the walk converts the rest of such blocks itself;
// blank lines and comments among them, CR LF line ends in a stretch, and no
// line feed after the last line.
std::string shortLines() {
  std::string text;
  for (int dot = 0; dot < 5000; ++dot) {
    if (dot % 1500 == 1499) text += "\n";
    if (dot == 2100) text += "; a comment\n\n;\n";
    text += std::to_string(dot % 10) + " 0 0 " + (dot % 3 == 0 ? "2" : "1");
    text += dot >= 3000 && dot < 3200 ? "\r\n" : "\n";
  }
  text.pop_back();
  return text;
}

// The digest of the lines readLine hands out of `text`.
LineDigest linesOf(const std::string& text, std::size_t limit) {
  StringLineSource lines(text);
  LineDigest digest;
  std::string_view line;
  while (lines.readLine(limit, line) == ReadStatus::OK) digest.take(line);
  return digest;
}

// The ways the read-ahead takes its lines: by lines (0), and as bytes, some
// at a time and all at once; a byte a read for small files.
constexpr std::size_t READ_STEPS[] = {0, 61, std::size_t{1} << 30};
constexpr std::size_t SMALL_READ_STEPS[] = {0, 1, 5, std::size_t{1} << 30};

// What the walk hands on when its lines are read ahead, on one thread or
// several, by lines or as bytes, is what it hands on reading them itself,
// whatever the strands, the options and the passes; read as bytes, each
// pass read ahead tells the source the digest of the lines readLine gives.
TEST(ChainWalkTest, ReadAheadGivesWhatTheWalkReadsItself) {
  for (const std::string& dots : {seamedStrands(), shortLines()}) {
  const LineDigest lines = linesOf(dots, 200);
  for (bool measuring : {false, true}) {
    for (void (*set)(SceneSettings&) :
         {+[](SceneSettings&) {}, +[](SceneSettings& s) { s.multipleComposites = true; },
          +[](SceneSettings& s) { s.closeChain = true; },
          +[](SceneSettings& s) {
            s.sizes.scaled = true;
            s.sizes.scale = 2.5;
          }}) {
      StringSource itself(dots);
      Walk direct = walk("", with(set), &itself, measuring);
      for (std::size_t step : READ_STEPS) {
        for (int converters : {1, 2, 3}) {
          if (step != 0 && converters == 2) continue;
          SCOPED_TRACE(std::to_string(converters) + " converting, step " + std::to_string(step));
          StringSource ahead(dots);
          ahead.readBytes(step);
          Walk read = walk("", with(set), &ahead, measuring, converters);
          EXPECT_EQ(ChainResult::DONE, read.result);
          EXPECT_TRUE(direct.calls == read.calls) << "measuring " << measuring;
          EXPECT_EQ(direct.console, read.console);
          EXPECT_EQ(itself.passes(), ahead.passes());
          EXPECT_EQ(step == 0 ? 0u : measuring ? 2u : 1u, ahead.endsOfLines().size());
          for (const LineDigest& end : ahead.endsOfLines()) EXPECT_TRUE(end.sameLines(lines));
        }
      }
    }
  }
  }
}

// Blocks that end by their text's room rather than by their count of dots:
// long dot lines, one longer than a whole block's room, and long comments,
// whose blank-line marks must still reach the dot after them.
TEST(ChainWalkTest, ReadAheadBlocksEndWhereTheirTextIsFull) {
  const std::size_t room = DotReadAhead::BLOCK_TEXT;
  std::string dots;
  const std::string padding(90, ' ');
  for (int dot = 0; dot < 3000; ++dot) {
    if (dot % 700 == 699) dots += "\n";
    if (dot == 1500) dots += ";" + std::string(room + 10, 'c') + "\n\n";
    if (dot == 2000) {
      dots += "1 2 3 0.5" + std::string(2 * room, ' ') + "\n";
      continue;
    }
    dots += std::to_string(dot % 13) + padding + std::to_string(dot) + " 0 " +
            (dot % 3 == 0 ? "0.75" : "0.5") + "\n";
  }
  const std::size_t lineSize = 3 * room;
  StringSource itself(dots);
  const Walk direct = walk("", {}, &itself, true, 0, nullptr, lineSize);
  for (std::size_t step : READ_STEPS) {
    for (int converters : {1, 2, 4}) {
      SCOPED_TRACE(std::to_string(converters) + " converting, step " + std::to_string(step));
      StringSource ahead(dots);
      ahead.readBytes(step);
      const Walk read = walk("", {}, &ahead, true, converters, nullptr, lineSize);
      EXPECT_EQ(ChainResult::DONE, read.result);
      EXPECT_TRUE(direct.calls == read.calls);
      EXPECT_EQ(direct.console, read.console);
    }
  }
}

// Read as bytes, the readers cut the lines readLine would hand out, so a
// file that changed after the validation is found changed, at the same
// place, by the same calls: lines longer than the limit cut into pieces
// (one of them just the line feed, a blank line), NUL bytes that end a
// line's text, CR LF ends, a missing last line feed, and lines of the
// limit's length with and without their line feed. Unchanged, the same
// lines end the walk as usual.
TEST(ChainWalkTest, ReadAheadCutsTheLinesReadLineCuts) {
  const std::size_t lineSize = 16;  // lines of at most 15 bytes
  const std::string valid = "0 0 0 1\n1 0 0 2\n\n; a comment\n2 0 0 1\n3 0 0 1\n";
  const std::string texts[] = {
      valid,
      "0 0 0 1\n1 0 0 2\n\n; a comment\n2 0 0 1\n3 0 0 1",
      "0 0 0 1\n1 0 0 2          9 9 9\n\n2 0 0 1\n3 0 0 1\n",
      "0 0 0 1\n1 0 0 2        \n2 0 0 1\n3 0 0 1\n",  // 15 bytes, then "\n"
      "0 0 0 1\n1 0 0 2       \n2 0 0 1\n3 0 0 1\n",   // 15 bytes with it
      "0 0 0 1\n1 0 0 2 ;" + std::string(40, 'x') + "\n\n2 0 0 1\n3 0 0 1\n",
      "0 0 0 1\n1 0 0 2\n\n; a comment\n2 0 0 1\n3 0 0 1" + std::string(50, ' '),
      std::string("0 0 0 1\n1 0\0 0 2\n\n; a comment\n2 0 0 1\n3 0 0 1\n", 47),
      std::string("0 0 0 1\n\0 0 0 2\n\n2 0 0 1\n3 0 0 1\n", 33),
      "0 0 0 1\r\n1 0 0 2\r\n\r\n; a comment\r\n2 0 0 1\r\n3 0 0 1\r\n",
      "",
      "; only a comment\n\n",
  };
  const LineDigest validated = linesOf(valid, lineSize);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Walk results[2 * std::size(SMALL_READ_STEPS)];
    bool changed[std::size(results)];
    std::size_t r = 0;
    for (std::size_t step : SMALL_READ_STEPS) {
      for (int converters : {0, 2}) {
        StringSource source(text);
        source.readBytes(step);
        UnchangedInput watched(source);
        watched.expect(validated);
        RecordingWriter writer(true);
        OutputStream console = OutputStream::inMemory();
        results[r].result = writeChain(watched, lineSize, {}, writer, console, converters);
        console.flush();
        results[r].calls = writer.calls;
        results[r].console = console.contents();
        changed[r++] = watched.changed();
      }
    }
    EXPECT_EQ(text == valid ? ChainResult::DONE : ChainResult::READ_ERROR, results[0].result);
    EXPECT_EQ(text != valid, changed[0]);
    for (std::size_t i = 1; i < r; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(results[0].result, results[i].result);
      EXPECT_TRUE(results[0].calls == results[i].calls);
      EXPECT_EQ(results[0].console, results[i].console);
      EXPECT_EQ(changed[0], changed[i]);
    }
  }
}

// A read that fails anywhere in a pass read ahead, at a block seam too, ends
// the walk after the same calls as when the walk reads it itself; a read that
// throws is thrown to the walk at the same place.
TEST(ChainWalkTest, ReadAheadFailsWhereTheReadingFails) {
  const std::string dots = seamedStrands();
  const int block = static_cast<int>(DotReadAhead::BLOCK_DOTS);
  for (bool throws : {false, true}) {
    for (int pass : {2, 3}) {
      for (int line : {1, 2, block, block + 1, block + 3, 3 * block + 2, 6 * block + 20}) {
        SCOPED_TRACE("pass " + std::to_string(pass) + " line " + std::to_string(line) +
                     (throws ? " throwing" : ""));
        const int readAheads[] = {0, 1, 3};
        Walk results[std::size(readAheads)];
        for (std::size_t r = 0; r < std::size(readAheads); ++r) {
          StringSource source(dots);
          if (throws) {
            source.throwOnRead(pass, line);
          } else {
            source.failOnRead(pass, line);
          }
          RecordingWriter writer(true);
          OutputStream console = OutputStream::inMemory();
          Walk& w = results[r];
          try {
            w.result = writeChain(source, 200, {}, writer, console, readAheads[r]);
            EXPECT_FALSE(throws);
          } catch (const std::bad_alloc&) {
            EXPECT_TRUE(throws);
          }
          console.flush();
          w.calls = writer.calls;
          w.console = console.contents();
        }
        for (std::size_t r = 1; r < std::size(readAheads); ++r) {
          SCOPED_TRACE(std::to_string(readAheads[r]) + " converting");
          if (!throws) {
            EXPECT_EQ(ChainResult::READ_ERROR, results[0].result);
            EXPECT_EQ(ChainResult::READ_ERROR, results[r].result);
          }
          EXPECT_TRUE(results[0].calls == results[r].calls)
              << results[0].calls.size() << " calls against " << results[r].calls.size();
          EXPECT_EQ(results[0].console, results[r].console);
        }
        // Read as bytes: a read that fails at the line's first byte, or
        // within it, loses that line, as failing on its read does.
        std::size_t start = 0;
        for (int before = 1; before < line && start < dots.size(); ++before) {
          start = dots.find('\n', start) + 1;
        }
        for (std::size_t offset : {start, start + 3}) {
          if (offset >= dots.size()) continue;
          for (const auto& [step, converters] : {std::pair{std::size_t{61}, 1},
                                                 std::pair{dots.size(), 3}}) {
            SCOPED_TRACE("byte " + std::to_string(offset) + " step " + std::to_string(step) +
                         ", " + std::to_string(converters) + " converting");
            StringSource source(dots);
            source.readBytes(step);
            source.failOnByte(pass, offset, throws);
            RecordingWriter writer(true);
            OutputStream console = OutputStream::inMemory();
            Walk w;
            try {
              w.result = writeChain(source, 200, {}, writer, console, converters);
              EXPECT_FALSE(throws);
              EXPECT_EQ(ChainResult::READ_ERROR, w.result);
            } catch (const std::bad_alloc&) {
              EXPECT_TRUE(throws);
            }
            console.flush();
            EXPECT_TRUE(results[0].calls == writer.calls)
                << results[0].calls.size() << " calls against " << writer.calls.size();
            EXPECT_TRUE(results[0].console == console.contents());
            // Only the passes read to their end tell their lines.
            EXPECT_EQ(static_cast<std::size_t>(pass - 2), source.endsOfLines().size());
          }
        }
      }
    }
  }
}

// A writer that gives up in the middle of the model (a form's refusal)
// leaves the readers waiting on full blocks: the walk's end stops them.
TEST(ChainWalkTest, AWalkThatStopsEarlyStopsItsReader) {
  struct Refusing final : SceneWriter {
    int dots = 0;
    void writePreamble() override {}
    void writeDot(const DotPoint&) override {
      if (++dots == 3) throw std::runtime_error("refused");
    }
    void writeCylinder(const Segment&) override {}
    void writeTaper(const Segment&, const Taper&) override {}
  };
  const std::string dots = seamedStrands();
  for (int converters : {1, 3}) {
    StringSource source(dots);
    source.readBytes(converters == 3 ? 4093 : 0);
    Refusing writer;
    OutputStream console = OutputStream::inMemory();
    EXPECT_THROW(writeChain(source, 200, {}, writer, console, converters), std::runtime_error);
    EXPECT_EQ(3, writer.dots);
  }
}

}  // namespace
}  // namespace huva
