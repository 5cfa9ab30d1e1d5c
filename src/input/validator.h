#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "input/dot_line.h"
#include "input/line_source.h"
#include "numeric/dot_point.h"
#include "output/output_stream.h"

namespace huva {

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
  // Whether x, y and z repeat the remembered texts; then remembers these.
  bool repeatsPrevious(const FieldForm (&fields)[4], bool compareWithPrevious);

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

// Checks every dot line of `in` from its start, reading lines with the limit
// `lineSize`. Prints a running line label per dot line and one message per
// faulty line on `console`, then the verdict. With `multipleComposites` the
// first dot line after a blank line is not compared with the dot line before
// it, since nothing joins the two. PASSED leaves `in` rewound to its start.
// FAILED also when memory for a line runs out, after its own message.
// `sizes` are the sizes the model's numbers are given (DotLineChecker).
Validation validateDotFile(LineSource& in, std::size_t lineSize, const std::string& inputName,
                           bool multipleComposites, OutputStream& console,
                           const DotSizes& sizes = {});

}  // namespace huva
