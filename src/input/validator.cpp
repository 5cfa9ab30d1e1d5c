#include "input/validator.h"

#include <array>
#include <cmath>
#include <new>

#include "input/dot_line.h"
#include "input/number_text.h"
#include "numeric/number_writers.h"

namespace huva {
namespace {

constexpr std::string_view INVALID_CHARACTER = "Invalid character(s) found on this line\n";
constexpr std::string_view TOO_FEW_VALUES = "Insufficient number of values on this line\n";
constexpr std::string_view SAME_COORDINATES =
    "X, Y, and Z coordinates are the same as the previous line's\n";
constexpr std::string_view OUT_OF_RANGE = "Value out of range on this line\n";
// Values at or beyond this magnitude could overflow the scene's arithmetic.
constexpr double VALUE_LIMIT = 1e150;

struct FieldMessages {
  std::string_view decimals, minusSigns, misplacedMinus;
};
constexpr FieldMessages FIELD_MESSAGES[4] = {
    {"Too many decimal characters in X value\n", "Too many minus signs in X value\n",
     "Misplaced minus sign in X value\n"},
    {"Too many decimal characters in Y value\n", "Too many minus signs in Y value\n",
     "Misplaced minus sign in Y value\n"},
    {"Too many decimal characters in Z value\n", "Too many minus signs in Z value\n",
     "Misplaced minus sign in Z value\n"},
    {"Too many decimal characters in radius value\n", "Too many minus signs in radius value\n",
     "Misplaced minus sign in radius value\n"},
};

// Digits, white space, '-' and '.': every character a dot line may hold.
constexpr std::array<bool, 256> VALID_CHARACTERS = [] {
  std::array<bool, 256> valid{};
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    valid[c] = isDigit(ch) || isWhiteSpace(ch) || ch == '-' || ch == '.';
  }
  return valid;
}();

bool hasOnlyValidCharacters(std::string_view text) {
  for (char c : text) {
    if (!VALID_CHARACTERS[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// A field of fewer than 150 characters has at most 149 digits before its
// point, so its value stays below 10^149 and cannot reach the limit; only
// longer fields need converting.
bool isWithinRange(std::string_view field) {
  return field.size() < 150 || std::fabs(parseLeadingDouble(field)) < VALUE_LIMIT;
}

// Walks a dot line field by field the way the checks need it.
class FieldScanner {
 public:
  explicit FieldScanner(std::string_view text) : text_(text) {
    while (at_ < text_.size() && isWhiteSpace(text_[at_])) ++at_;
  }
  // A field that must be followed by white space; false if the text ends first.
  bool takeSeparatedField(std::string_view& field) {
    std::size_t start = at_;
    while (at_ < text_.size() && !isWhiteSpace(text_[at_])) ++at_;
    field = text_.substr(start, at_ - start);
    return at_ < text_.size();
  }
  // The white space between two fields; false if a line feed or the end of
  // the text comes first.
  bool skipGap() {
    while (at_ < text_.size() && isWhiteSpace(text_[at_])) {
      if (text_[at_] == '\n') return false;
      ++at_;
    }
    return at_ < text_.size();
  }
  // The radius, which may end the text.
  std::string_view takeLastField() {
    std::size_t start = at_;
    while (at_ < text_.size() && !isWhiteSpace(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The usual sound dot line in one pass: four plain numbers ("-12.5", "3",
// ".5") shorter than 150 characters, separated by white space other than a
// line feed, then nothing but white space. Such a line passes every check
// but the comparison with the line before; true and its fields for it, false
// for any other line, which the checks then judge one by one.
bool readPlainDotLine(std::string_view text, std::string_view (&fields)[4]) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && isWhiteSpace(*p)) ++p;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      const char* gap = p;
      while (p != end && isWhiteSpace(*p) && *p != '\n') ++p;
      if (p == gap) return false;  // the line ends before the next field
    }
    const char* start = p;
    if (p != end && *p == '-') ++p;
    while (p != end && isDigit(*p)) ++p;
    if (p != end && *p == '.') {
      for (++p; p != end && isDigit(*p);) ++p;
    }
    if (p == start || p - start >= 150 || (p != end && !isWhiteSpace(*p))) return false;
    fields[i] = std::string_view(start, static_cast<std::size_t>(p - start));
  }
  for (; p != end; ++p) {
    if (!isWhiteSpace(*p)) return false;
  }
  return true;
}

std::string_view numberFormMessage(std::string_view field, const FieldMessages& messages) {
  int points = 0;
  int minusSigns = 0;
  bool misplaced = false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '.') ++points;
    if (field[i] == '-') {
      ++minusSigns;
      if (i != 0) misplaced = true;
    }
  }
  if (points > 1) return messages.decimals;
  if (minusSigns > 1) return messages.minusSigns;
  if (misplaced) return messages.misplacedMinus;
  return {};
}

}  // namespace

bool DotLineChecker::repeatsPrevious(const std::string_view (&fields)[4],
                                     bool compareWithPrevious) {
  bool same = compareWithPrevious && remembered_ && fields[0] == previous_[0] &&
              fields[1] == previous_[1] && fields[2] == previous_[2];
  for (int i = 0; i < 3; ++i) previous_[i].assign(fields[i]);
  remembered_ = true;
  return same;
}

std::string_view DotLineChecker::check(std::string_view text, bool compareWithPrevious) {
  std::string_view fields[4];
  if (readPlainDotLine(text, fields)) {
    return repeatsPrevious(fields, compareWithPrevious) ? SAME_COORDINATES : std::string_view();
  }

  if (!hasOnlyValidCharacters(text)) return INVALID_CHARACTER;

  FieldScanner scanner(text);
  if (!scanner.takeSeparatedField(fields[0])) return TOO_FEW_VALUES;
  for (int i = 1; i < 3; ++i) {
    if (!scanner.skipGap() || !scanner.takeSeparatedField(fields[i])) return TOO_FEW_VALUES;
  }
  if (!scanner.skipGap()) return TOO_FEW_VALUES;
  fields[3] = scanner.takeLastField();

  if (repeatsPrevious(fields, compareWithPrevious)) return SAME_COORDINATES;

  for (int i = 0; i < 4; ++i) {
    std::string_view message = numberFormMessage(fields[i], FIELD_MESSAGES[i]);
    if (!message.empty()) return message;
  }
  for (const std::string_view& field : fields) {
    if (!isWithinRange(field)) return OUT_OF_RANGE;
  }
  return {};
}

namespace {

Validation checkEveryLine(LineSource& in, std::size_t lineSize, const std::string& inputName,
                          bool multipleComposites, OutputStream& console) {
  console.write("\n     Testing input file: ");
  console.write(inputName);
  console.write("\nLine 0: ");

  DotLineChecker checker;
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
    console.write("\n     Input file has errors.");
    console.write("\n     Please correct them.");
    console.write("\n     Program aborted.\n");
    return Validation::FAILED;
  }
  console.write("\r     Input file passed error tests.");
  return in.rewind() ? Validation::PASSED : Validation::READ_ERROR;
}

}  // namespace

Validation validateDotFile(LineSource& in, std::size_t lineSize, const std::string& inputName,
                           bool multipleComposites, OutputStream& console) {
  try {
    return checkEveryLine(in, lineSize, inputName, multipleComposites, console);
  } catch (const std::bad_alloc&) {
    console.write("HUVA: Memory allocation error occurred.\nSorry, program aborted\n");
    return Validation::FAILED;
  }
}

}  // namespace huva
