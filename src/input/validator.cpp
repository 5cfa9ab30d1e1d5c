/*
 * Judges a dot line by a fixed sequence of rules and yields the first message that applies, or an
 * empty view. The checker runs the character and count rules, compares the coordinate texts with
 * the remembered ones, stores the new ones, and only then judges number form and range. The rule
 * functions keep no state; only the checker carries anything from line to line.
 */
#include "input/validator.h"

#include <cmath>
#include <new>

#include "input/dot_line.h"
#include "input/number_text.h"
#include "output/number_writers.h"

namespace huva {
namespace {

constexpr std::string_view INVALID_CHARACTER = "Invalid character(s) found on this line\n";
constexpr std::string_view TOO_FEW_VALUES = "Insufficient number of values on this line\n";
constexpr std::string_view OUT_OF_RANGE = "Value out of range on this line\n";

// The message of each number fault, by field: X, Y, Z, radius.
constexpr std::string_view FIELD_MESSAGES[4][6] = {
    {{},
     "Too many decimal characters in X value\n",
     "Too many minus signs in X value\n",
     "Misplaced minus sign in X value\n",
     "Misplaced plus sign in X value\n",
     "Malformed exponent in X value\n"},
    {{},
     "Too many decimal characters in Y value\n",
     "Too many minus signs in Y value\n",
     "Misplaced minus sign in Y value\n",
     "Misplaced plus sign in Y value\n",
     "Malformed exponent in Y value\n"},
    {{},
     "Too many decimal characters in Z value\n",
     "Too many minus signs in Z value\n",
     "Misplaced minus sign in Z value\n",
     "Misplaced plus sign in Z value\n",
     "Malformed exponent in Z value\n"},
    {{},
     "Too many decimal characters in radius value\n",
     "Too many minus signs in radius value\n",
     "Misplaced minus sign in radius value\n",
     "Misplaced plus sign in radius value\n",
     "Malformed exponent in radius value\n"},
};
// A fault's numeric value is its column in FIELD_MESSAGES, so renumbering the enum would pair
// faults with the wrong text.
static_assert(static_cast<int>(NumberFault::NONE) == 0 &&
              static_cast<int>(NumberFault::MALFORMED_EXPONENT) == 5);

bool isWithinRange(const FieldForm& field) {
  return !field.mayReachLimit() || std::fabs(parseLeadingDouble(field.text)) < VALUE_LIMIT;
}

// Whether every number the model gets from the line's fields stays in range
// once the chosen sizes are applied.
bool staysInRangeSized(const FieldForm (&fields)[4], const DotSizes& sizes) {
  DotPoint dot{parseLeadingDouble(fields[0].text), parseLeadingDouble(fields[1].text),
               parseLeadingDouble(fields[2].text), parseLeadingDouble(fields[3].text)};
  sizes.apply(dot);
  for (double value : {dot.x, dot.y, dot.z, dot.radius}) {
    // Negated so that a NaN, for which every comparison is false, counts as out of range too.
    if (!(std::fabs(value) < VALUE_LIMIT)) return false;
  }
  return true;
}

}  // namespace

std::string_view faultBeforeComparing(const DotLineParts& parts) {
  if (!parts.validCharacters) return INVALID_CHARACTER;
  if (!parts.fourFields) return TOO_FEW_VALUES;
  return {};
}

std::string_view faultAfterComparing(const DotLineParts& parts, const DotSizes& sizes) {
  for (int i = 0; i < 4; ++i) {
    NumberFault fault = parts.fields[i].fault();
    if (fault != NumberFault::NONE) return FIELD_MESSAGES[i][static_cast<int>(fault)];
  }
  // Starts only after all four forms passed: a malformed radius is reported ahead of an X that is
  // too large.
  for (const FieldForm& field : parts.fields) {
    if (!isWithinRange(field)) return OUT_OF_RANGE;
  }
  // The unsized numbers were judged first, so a scale of 0.5 cannot rescue a field that already
  // reaches the limit.
  if (sizes.changesDots() && !staysInRangeSized(parts.fields, sizes)) return OUT_OF_RANGE;
  return {};
}

// Compares spelling, not value: "1.0" and "1.00" differ. The radius plays no part.
bool sameCoordinates(const FieldForm (&a)[4], const std::string_view (&b)[3]) {
  return a[0].text == b[0] && a[1].text == b[1] && a[2].text == b[2];
}

std::string_view DotLineChecker::check(std::string_view text, bool compareWithPrevious) {
  const DotLineParts parts = takeApartDotLine(text);
  if (std::string_view fault = faultBeforeComparing(parts); !fault.empty()) return fault;
  const std::string_view previous[3] = {previous_[0], previous_[1], previous_[2]};
  // Must be settled before the loop below overwrites the strings that `previous` views.
  const bool same = compareWithPrevious && remembered_ && sameCoordinates(parts.fields, previous);
  // Stored even if the line is then found faulty, so a repeat of a malformed line gets the
  // same-coordinates message instead.
  for (int i = 0; i < 3; ++i) previous_[i].assign(parts.fields[i].text);
  remembered_ = true;
  if (same) return SAME_COORDINATES_TEXT;
  return faultAfterComparing(parts, sizes_);
}

// Only prints; ending the run is left to the caller.
void writeFaultyInputVerdict(OutputStream& console) {
  console.write("\n     Input file has errors.");
  console.write("\n     Please correct them.");
  console.write("\n     Program aborted.\n");
}

}  // namespace huva
