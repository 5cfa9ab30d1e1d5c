#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/line_digest.h"
#include "input/validator.h"
#include "numeric/dot_point.h"
#include "output/output_stream.h"

namespace huva {

// The validation of a dot file a block of lines at a time: each block is
// checked on its own, on any thread (BlockScanner), into its findings; the
// findings are then merged in the file's order (FindingsMerger), which judges
// what only the lines before a block can tell (whether its first compared
// line repeats the last one before it, where its strands start), counts the
// dot lines and writes the console text. The result is that of one pass over
// the whole file, for any cut into blocks.

// A faulty dot line of a block: its place among the block's dot lines, from
// 0, and its message (empty for the first line compared, whose message only
// the merge knows for sure).
struct LineFault {
  std::int64_t dot;
  std::string_view message;
};

// What one block's lines tell. Its views point into the block's bytes.
struct BlockFindings {
  std::int64_t dots = 0;  // dot lines
  std::vector<LineFault> faults;

  // The first dot line that reached the same-coordinates check: its entry in
  // `faults` and its x, y and z texts; whether a dot line comes before it in
  // the block and, if so, whether a blank line lies between the two.
  bool compared = false;
  std::size_t firstComparedFault = 0;
  bool firstComparedHasDotBefore = false;
  bool firstComparedAfterBlank = false;
  std::string_view firstCoordinates[3];
  std::string_view lastCoordinates[3];  // of the last line that reached the check

  // The strands: a blank line before the first dot line (any blank line, in
  // a block without dot lines) and after the last; the runs of dot lines
  // between blank lines, the first and last runs' lengths, and how many of
  // the runs in between hold two dots or more.
  bool blankBeforeFirstDot = false;
  bool blankAfterLastDot = false;
  std::int64_t runs = 0;
  std::int64_t firstRun = 0;
  std::int64_t lastRun = 0;
  std::int64_t middleRunsOfSeveral = 0;
  std::string_view lastDotLine;

  std::size_t longestLine = 0;  // without its line feed
  LineDigest lines;

  // The bytes whose lines were checked: all of the block's, unless it stops
  // at the first line that holds a NUL byte, whose lines only the read limit
  // of the whole file can cut (`stoppedAtNul`).
  std::size_t checkedBytes = 0;
  bool stoppedAtNul = false;

  void clear();
};

// Checks lines one at a time into `findings`, which it clears first.
class BlockScanner {
 public:
  BlockScanner(const ValidationChoices& choices, BlockFindings& findings);

  // One line as a line source hands it out: its text ends at its first NUL
  // byte, a line feed that was read stays in it.
  void takeLine(std::string_view text);
  // After the last line.
  void finish();

 private:
  void takeDotLine(std::string_view text);

  const ValidationChoices& choices_;
  BlockFindings& f_;
  bool blankSinceDot_ = false;
  std::int64_t run_ = 0;
  std::int64_t closedRuns_ = 0;
};

// Checks the whole lines of `bytes`: every line ends in a line feed but
// perhaps the last, which ends the file. Stops at a line that holds a NUL byte.
void scanBlock(std::string_view bytes, const ValidationChoices& choices, BlockFindings& findings);

// Merges the blocks' findings in order and writes the console text: the
// running label of each dot line, after the message of a faulty one.
class FindingsMerger {
 public:
  FindingsMerger(const ValidationChoices& choices, OutputStream& console);

  // The findings of the next block (its views still valid); its message of
  // the first compared line may change here.
  void take(BlockFindings& findings);
  // After the last block: whether any line was faulty; fills `facts`.
  bool finish(DotFileFacts& facts);

  // The bytes checked so far, the longest line among them.
  std::uint64_t checkedBytes() const { return checkedBytes_; }
  std::size_t longestLine() const { return longestLine_; }

 private:
  void closeRun(std::int64_t length);
  void writeLabel();

  const ValidationChoices& choices_;
  OutputStream& console_;
  std::int64_t dots_ = 0;
  bool errors_ = false;
  bool remembered_ = false;
  std::string previous_[3];
  bool blankSinceDot_ = false;
  bool hasStrands_ = false;
  std::int64_t strands_ = 0;
  std::int64_t strandsOfSeveral_ = 0;
  bool firstStrandOfSeveral_ = false;
  std::int64_t openRun_ = 0;
  std::string lastDotLine_;
  std::size_t longestLine_ = 0;
  LineDigest lines_;
  std::uint64_t checkedBytes_ = 0;

  // "\r   * Line N: ", its number counted up in place.
  char label_[40];
  std::size_t labelDigits_ = 1;
};

}  // namespace huva
