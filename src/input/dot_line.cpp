#include "input/dot_line.h"

#include "input/number_text.h"

namespace huva {

std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && isWhiteSpace(text[at])) ++at;
  return at;
}

LineKind classifyLine(std::string_view text) {
  std::size_t at = skipWhiteSpace(text, 0);
  if (at == text.size()) return LineKind::BLANK;
  return text[at] == ';' ? LineKind::COMMENT : LineKind::DOT;
}

namespace {

// Reads the field that starts at `p` up to the next white space or `end`,
// noting what the number rules ask of it; clears `valid` at a character that
// no number holds. Digits, the usual case, cost one test each.
const char* takeField(const char* p, const char* const end, FieldForm& field, bool& valid) {
  const char* const start = p;
  for (; p != end; ++p) {
    CharClass kind = classOf(*p);
    if (kind == CharClass::DIGIT) continue;
    if (kind == CharClass::WHITE) break;
    if (kind == CharClass::POINT) {
      ++field.points;
    } else if (kind == CharClass::MINUS) {
      ++field.minusSigns;
      field.misplacedMinus |= p != start;
    } else {
      valid = false;
    }
  }
  field.text = std::string_view(start, static_cast<std::size_t>(p - start));
  return p;
}

// Skips the white space between two fields; false when a line feed or the
// end of the text comes before the next field.
bool skipGap(const char*& p, const char* const end) {
  for (; p != end && isWhiteSpace(*p); ++p) {
    if (*p == '\n') return false;
  }
  return p != end;
}

bool allValid(const char* p, const char* const end) {
  for (; p != end; ++p) {
    CharClass kind = classOf(*p);
    if (kind == CharClass::OTHER) return false;
  }
  return true;
}

}  // namespace

DotLineParts takeApartDotLine(std::string_view text) {
  DotLineParts parts;
  const char* p = text.data();
  const char* const end = p + text.size();
  bool valid = true;
  while (p != end && isWhiteSpace(*p)) ++p;
  p = takeField(p, end, parts.fields[0], valid);
  // Each field but the radius must be followed by white space, and that by
  // the next field.
  int taken = 1;
  while (taken < 4 && skipGap(p, end)) {
    p = takeField(p, end, parts.fields[taken++], valid);
  }
  parts.fourFields = taken == 4;
  parts.validCharacters = valid && allValid(p, end);
  return parts;
}

LineKind parseDotLine(std::string_view text, DotPoint& dot) {
  LineKind kind = classifyLine(text);
  if (kind != LineKind::DOT) return kind;
  std::size_t at = 0;
  for (double* value : {&dot.x, &dot.y, &dot.z, &dot.radius}) {
    at = convertField(text, skipWhiteSpace(text, at), *value);
  }
  return LineKind::DOT;
}

}  // namespace huva
