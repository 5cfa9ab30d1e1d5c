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

// What a field's characters other than digits tell the number rules, noted
// one character at a time.
struct FieldNotes {
  const char* start;
  const char* exponent = nullptr;  // the field's first 'e' or 'E'
  std::size_t plusSigns = 0;
  bool exponentSign = false;  // a sign right after the 'e'

  void note(CharClass kind, const char* at, FieldForm& field, bool& valid) {
    if (kind == CharClass::OTHER) {
      valid = false;
    } else if (exponent != nullptr) {
      bool sign = kind == CharClass::PLUS || kind == CharClass::MINUS;
      if (sign && at == exponent + 1) {
        exponentSign = true;
      } else {
        field.malformedExponent = true;
      }
    } else if (kind == CharClass::POINT) {
      ++field.points;
    } else if (kind == CharClass::MINUS) {
      ++field.minusSigns;
      field.misplacedMinus |= at != start;
    } else if (kind == CharClass::PLUS) {
      ++plusSigns;
      field.misplacedPlus |= at != start;
    } else {
      exponent = at;
    }
  }
};

// Reads the field that starts at `p` up to the next white space or `end`,
// noting what the number rules ask of it; clears `valid` at a character that
// no number holds. Digits, the usual case, cost one test each. Kept inline
// in the line's pass: called, it costs the validation pass about a tenth
// more instructions.
[[gnu::always_inline]] inline const char* takeField(const char* p, const char* const end,
                                                    FieldForm& field, bool& valid) {
  FieldNotes notes{p};
  for (; p != end; ++p) {
    CharClass kind = classOf(*p);
    if (kind == CharClass::DIGIT) continue;
    if (kind == CharClass::WHITE) break;
    notes.note(kind, p, field, valid);
  }
  field.text = std::string_view(notes.start, static_cast<std::size_t>(p - notes.start));
  if (notes.exponent != nullptr) {
    field.hasExponent = true;
    std::size_t mantissaDigits = static_cast<std::size_t>(notes.exponent - notes.start) -
                                 field.points - field.minusSigns - notes.plusSigns;
    std::size_t exponentDigits =
        static_cast<std::size_t>(p - notes.exponent - 1) - notes.exponentSign;
    field.malformedExponent |= mantissaDigits == 0 || exponentDigits == 0;
  }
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
