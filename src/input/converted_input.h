#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/line_source.h"
#include "input/number_text.h"

namespace huva {

// What the input name says the input is.
enum class InputKind { DOTS, PDB, MMCIF, SWC };

// By the name's ending, in any case: ".pdb" and ".ent" PDB, ".cif" and
// ".mmcif" PDBx/mmCIF, ".swc" SWC; every other name is a dot file. A last
// ".gz" (any case) is left out first: "1hpv.pdb.gz" is a PDB file.
InputKind inputKindOf(std::string_view name);

// The form's name as the console shows it ("PDB", "mmCIF", "SWC").
std::string_view inputKindName(InputKind kind);

// A model read from a PDB, mmCIF or SWC file, written as dot-file text: one
// dot a line ("X Y Z radius"), a blank line between strands, no comments.
// Every field is a number the dot-file validator accepts, and no two
// consecutive dots of a strand lie at the same point.
struct ConvertedInput {
  std::string dots;
  // One colour key per strand, in strand order: strands with the same key
  // belong together (the chain of a protein, the SWC type of a section).
  std::vector<std::string> strandKeys;
  std::int64_t dotCount = 0;
  std::int64_t samples = 0;  // the samples of an SWC file
  bool readError = false;    // the source failed to be read (not a fault of the file)
};

// What went wrong with a file that cannot be converted: one message a fault,
// each already naming the file and, where known, the line.
using ConversionProblems = std::vector<std::string>;

// Reads the input of `kind` (not DOTS) from `in` once, from its start.
// `atomRadius` is the radius text of every C-alpha dot (PDB, mmCIF);
// `sizeHint` the file's size in bytes if known (0 if not), by which memory
// is set aside at once. False with at least one problem when the file
// cannot be converted.
bool convertInput(InputKind kind, LineSource& in, const std::string& inputName,
                  std::string_view atomRadius, std::uint64_t sizeHint, ConvertedInput& model,
                  ConversionProblems& problems);

// ---- Shared by the readers ----

// Calls `take` for every line of `in` with its number (from 1), without its
// line feed and a carriage return before it; a last line without a line
// feed counts. A line of any length is handed over whole. `take` returns
// false to stop early. False on a read error.
bool forEachLine(LineSource& in,
                 const std::function<bool(std::string_view line, std::int64_t number)>& take);

// "NAME, line N: TEXT", or "NAME: TEXT" when `line` is 0.
std::string problemAt(const std::string& inputName, std::int64_t line, std::string_view text);

// Whether `text` is a number as the readers accept it and the dot file takes
// it: an optional sign, digits with at most one point (at least one digit),
// an optional exponent (e or E, an optional sign, digits).
bool isDecimalText(std::string_view text);

// The value of such a number (a magnitude too small for a double reads as
// 0, too large as an infinity), or nothing for any other text.
std::optional<double> readDecimal(std::string_view text);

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
