#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "input/converted_input.h"
#include "input/line_source.h"
#include "input/number_text.h"

// What the PDB, mmCIF and SWC readers share: reading a file line by line,
// naming a problem, reading their numbers and writing the dot-file text.

namespace huva {

// The line end of a file that starts with `start`: a carriage return when
// its first line ends in one not followed by a line feed (old Mac files),
// a line feed otherwise. `known` tells whether `start` showed which.
char lineEndOf(std::string_view start, bool& known);

// Calls `take` for every line of `in` with its number (from 1), without its
// line feed and a carriage return before it; a last line without a line
// feed counts. In a file whose lines end in carriage returns alone
// (lineEndOf), those end the lines. A line of any length is handed over whole. `take` returns
// false to stop early. False on a read error.
bool forEachLine(LineSource& in,
                 const std::function<bool(std::string_view line, std::int64_t number)>& take);

// "NAME, line N: TEXT", or "NAME: TEXT" when `line` is 0; the bytes of TEXT
// that are not printable ASCII (it quotes the file's own) shown as \xNN.
std::string problemAt(const std::string& inputName, std::int64_t line, std::string_view text);

// A whole number: an optional sign and digits, within 64 bits.
std::optional<std::int64_t> readWholeNumber(std::string_view text);

// A plain decimal: an optional leading '-', digits and at most one point,
// at least one digit, shorter than VALUE_LIMIT_DIGITS characters, so that
// its magnitude is below VALUE_LIMIT without converting it.
bool isPlainNumber(std::string_view text);

// The text the dot file gets for a number: `text` itself, the file's own,
// when it is a decimal text (the dot file takes every one), otherwise the
// shortest fixed-point text that reads back as `value`.
std::string dotFieldText(std::string_view text, double value);
// The same, appended to `out`.
void appendDotField(std::string& out, std::string_view text, double value);

// Numbers at or beyond VALUE_LIMIT (number_text.h) are refused, as in a dot
// file.

// One field of a dot: its text for the dot file and its value.
struct DotField {
  std::string text;
  double value = 0.0;
};

// Builds the dot-file text strand by strand.
class TraceBuilder {
 public:
  explicit TraceBuilder(ConvertedInput& model) : model_(model) {}

  // The next dot starts a new strand with colour key `key`.
  void breakStrand(std::string_view key);
  // Adds a dot to the current strand (or, after a break, to a new one). A dot
  // at the same point as the one before it in its strand starts a new strand
  // with the same key instead: the two spheres stay, the connector between
  // them would have no length.
  void addDot(const DotField& x, const DotField& y, const DotField& z, std::string_view radius);
  // The same for a dot whose "X Y Z radius" text is already made.
  void addDotText(std::string_view fields, double x, double y, double z);

 private:
  ConvertedInput& model_;
  bool pendingBreak_ = true;
  std::string pendingKey_;
  bool hasLast_ = false;
  double last_[3] = {0, 0, 0};
  std::string line_;
};

}  // namespace huva
