#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/dot_line.h"
#include "input/line_digest.h"
#include "input/line_source.h"
#include "numeric/dot_point.h"
#include "output/output_stream.h"

namespace huva {

// The rules of one dot line whose fields were taken apart, in the order they
// are judged, around the check that x, y and z do not repeat the previous
// line's (which needs the line before and is made by the caller):
//   before it: invalid characters, then too few values; a line that breaks
//   neither reaches the comparison, and its coordinate texts are remembered;
//   after it: each field's number form, then the range, sized or not.
// Each gives the message, or an empty view.
std::string_view faultBeforeComparing(const DotLineParts& parts);
std::string_view faultAfterComparing(const DotLineParts& parts, const DotSizes& sizes);
// Whether the x, y and z texts of two lines are the same.
bool sameCoordinates(const FieldForm (&a)[4], const std::string_view (&b)[3]);

inline constexpr std::string_view SAME_COORDINATES_TEXT =
    "X, Y, and Z coordinates are the same as the previous line's\n";

// Checks dot lines one at a time and remembers the coordinate texts of the
// last line that reached the same-coordinates check.
class DotLineChecker {
 public:
  DotLineChecker() = default;
  // With chosen sizes, a line is also out of range when a number the model
  // gets from it (scaled, its radius raised) reaches the limit.
  explicit DotLineChecker(const DotSizes& sizes) : sizes_(sizes) {}

  // The message for the dot line `text` (its first message only), or an empty
  // view when the line is sound. Unless `compareWithPrevious` is false, a line
  // whose x, y and z texts equal the remembered ones is reported.
  std::string_view check(std::string_view text, bool compareWithPrevious);

 private:
  DotSizes sizes_;
  bool remembered_ = false;
  std::string previous_[3];
};

enum class Validation { PASSED, FAILED, READ_ERROR };

// The text shown when memory for the checks runs out.
inline constexpr std::string_view MEMORY_ERROR_TEXT =
    "HUVA: Memory allocation error occurred.\nSorry, program aborted\n";

// Writes the verdict on an input with errors, after its messages.
void writeFaultyInputVerdict(OutputStream& console);

// How a dot file is validated.
struct ValidationChoices {
  // The first dot line after a blank line is not compared with the dot line
  // before it, since nothing joins the two.
  bool multipleComposites = false;
  // The sizes the model's numbers are given (DotLineChecker).
  DotSizes sizes;
  // The threads that check blocks of lines at once, the calling one included.
  int threads = 1;
  // The bytes of lines in one block; a test's seam to put block ends
  // anywhere. A line longer than a block makes its block as long.
  std::size_t blockSize = 128 * 1024;
};

// What the validation learned of a file that passed, so that no later pass
// reads it again to learn it.
struct DotFileFacts {
  // The read limit for its lines: the longest line (a line feed or a NUL
  // byte ending each) plus 2, room for the line feed and a NUL.
  std::size_t lineSize = 2;
  std::int64_t dotLines = 0;
  bool blankAfterFirstDot = false;  // a blank line comes after the first dot line
  // The strands: runs of dot lines between blank lines, from the first dot
  // line on, and how many of them hold two dots or more.
  std::int64_t strands = 0;
  std::int64_t strandsOfSeveral = 0;
  bool firstStrandOfSeveral = false;
  std::string lastDotLine;  // the text of the last dot line, as read
  LineDigest lines;         // every line read, as a line source hands them out
};

// Checks every dot line of `in` from its start, reading its lines as a line
// source hands them out with the read limit of its longest line. Prints a
// running line label per dot line and one message per faulty line on
// `console`, then the verdict; the text is the same for any number of
// threads. PASSED fills `facts` and leaves `in` rewound to its start. FAILED
// also when memory for a line runs out, after its own message.
Validation validateDotFile(LineSource& in, const std::string& inputName,
                           const ValidationChoices& choices, OutputStream& console,
                           DotFileFacts& facts);

}  // namespace huva
