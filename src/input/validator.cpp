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
constexpr std::string_view SAME_COORDINATES =
    "X, Y, and Z coordinates are the same as the previous line's\n";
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
    if (!(std::fabs(value) < VALUE_LIMIT)) return false;
  }
  return true;
}

}  // namespace

bool DotLineChecker::repeatsPrevious(const FieldForm (&fields)[4], bool compareWithPrevious) {
  bool same = compareWithPrevious && remembered_ && fields[0].text == previous_[0] &&
              fields[1].text == previous_[1] && fields[2].text == previous_[2];
  for (int i = 0; i < 3; ++i) previous_[i].assign(fields[i].text);
  remembered_ = true;
  return same;
}

std::string_view DotLineChecker::check(std::string_view text, bool compareWithPrevious) {
  const DotLineParts parts = takeApartDotLine(text);
  if (!parts.validCharacters) return INVALID_CHARACTER;
  if (!parts.fourFields) return TOO_FEW_VALUES;
  if (repeatsPrevious(parts.fields, compareWithPrevious)) return SAME_COORDINATES;
  for (int i = 0; i < 4; ++i) {
    NumberFault fault = parts.fields[i].fault();
    if (fault != NumberFault::NONE) return FIELD_MESSAGES[i][static_cast<int>(fault)];
  }
  for (const FieldForm& field : parts.fields) {
    if (!isWithinRange(field)) return OUT_OF_RANGE;
  }
  if (sizes_.changesDots() && !staysInRangeSized(parts.fields, sizes_)) return OUT_OF_RANGE;
  return {};
}

namespace {

Validation checkEveryLine(LineSource& in, std::size_t lineSize, const std::string& inputName,
                          bool multipleComposites, OutputStream& console, const DotSizes& sizes) {
  console.write("\n     Testing input file: ");
  console.write(inputName);
  console.write("\nLine 0: ");

  DotLineChecker checker(sizes);
  bool errorsFound = false;
  bool strandBreak = false;
  std::int64_t dotLineCount = 0;
  std::string_view text;
  ReadStatus status;
  while ((status = in.readLine(lineSize, text)) == ReadStatus::OK) {
    LineKind kind = classifyLine(text);
    if (kind == LineKind::BLANK) {
      strandBreak = true;
      continue;
    }
    if (kind == LineKind::COMMENT) continue;
    bool compare = !(multipleComposites && strandBreak);
    strandBreak = false;
    std::string_view message = checker.check(text, compare);
    if (!message.empty()) {
      console.write(message);
      errorsFound = true;
    }
    ++dotLineCount;
    console.write("\r   * Line ");
    writeInteger(console, dotLineCount);
    console.write(": ");
  }
  if (status == ReadStatus::ERROR) return Validation::READ_ERROR;

  console.write("\r                               ");
  if (errorsFound) {
    writeFaultyInputVerdict(console);
    return Validation::FAILED;
  }
  console.write("\r     Input file passed error tests.");
  return in.rewind() ? Validation::PASSED : Validation::READ_ERROR;
}

}  // namespace

void writeFaultyInputVerdict(OutputStream& console) {
  console.write("\n     Input file has errors.");
  console.write("\n     Please correct them.");
  console.write("\n     Program aborted.\n");
}

Validation validateDotFile(LineSource& in, std::size_t lineSize, const std::string& inputName,
                           bool multipleComposites, OutputStream& console, const DotSizes& sizes) {
  try {
    return checkEveryLine(in, lineSize, inputName, multipleComposites, console, sizes);
  } catch (const std::bad_alloc&) {
    console.write(MEMORY_ERROR_TEXT);
    return Validation::FAILED;
  }
}

}  // namespace huva
