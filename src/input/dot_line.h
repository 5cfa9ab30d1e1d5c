#pragma once

#include <cstddef>
#include <string_view>

#include "input/number_text.h"
#include "numeric/dot_point.h"

namespace huva {

// The grammar of a dot-file line, in one place for the validator, which
// judges every rule of it, and the reader, which converts the lines that
// passed. Its characters are those of CHARACTER_CLASSES (input/number_text.h).

// The kind of one line of the dot file.
enum class LineKind { DOT = 0, COMMENT = 1, BLANK = 2 };

// Classifies one line's text: BLANK when it holds only white space, COMMENT
// when its first other character is ';', DOT otherwise.
LineKind classifyLine(std::string_view text);

// Where the white space that starts at `at` ends.
std::size_t skipWhiteSpace(std::string_view text, std::size_t at);

// The ways a field can break the number rules, in the order they are judged.
enum class NumberFault {
  NONE,
  DECIMALS,
  MINUS_SIGNS,
  MISPLACED_MINUS,
  MISPLACED_PLUS,
  MALFORMED_EXPONENT,
};

// One field of a dot line, a run of characters other than white space, and
// what the number rules need to know of it, gathered as it is read. A field
// is a mantissa, optionally followed by an exponent part that starts at its
// first 'e' or 'E'; the counts below are of the mantissa.
struct FieldForm {
  std::string_view text;
  std::size_t points = 0;
  std::size_t minusSigns = 0;
  bool misplacedMinus = false;  // a minus sign anywhere but first
  bool misplacedPlus = false;   // a plus sign anywhere but first
  bool hasExponent = false;
  // An exponent part that is not an optional sign and one or more digits,
  // or one after a mantissa without a digit.
  bool malformedExponent = false;

  // The first rule the field breaks: more than one point, then more than one
  // minus sign, then a minus sign that is not the first character, then such
  // a plus sign, then a malformed exponent.
  NumberFault fault() const {
    if (points > 1) return NumberFault::DECIMALS;
    if (minusSigns > 1) return NumberFault::MINUS_SIGNS;
    if (misplacedMinus) return NumberFault::MISPLACED_MINUS;
    if (misplacedPlus) return NumberFault::MISPLACED_PLUS;
    if (malformedExponent) return NumberFault::MALFORMED_EXPONENT;
    return NumberFault::NONE;
  }
  // Whether its value could reach VALUE_LIMIT, so that only converting it
  // can tell; false for a short plain decimal.
  bool mayReachLimit() const { return hasExponent || text.size() >= VALUE_LIMIT_DIGITS; }
};

// A dot line taken apart in one pass, the way the validator's checks need it.
struct DotLineParts {
  // False when any character of the whole line, after the radius too, is
  // neither white space nor a character of a number.
  bool validCharacters = true;
  // True when the line holds x, y and z, each followed by white space that
  // reaches the next field before a line feed or the end of the text, and a
  // radius; `fields` is then complete.
  bool fourFields = false;
  FieldForm fields[4];
};
DotLineParts takeApartDotLine(std::string_view text);

// Classifies `text` and, for a dot line, converts its fields into `dot`;
// for a comment or blank line `dot` keeps its value. The fields of a line
// that passed the validator are its first four runs of characters other
// than white space; a field past the end of the text converts to 0.
LineKind parseDotLine(std::string_view text, DotPoint& dot);

}  // namespace huva
