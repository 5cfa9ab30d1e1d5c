/*
 * Turns scene values into text and puts it straight into an OutputStream's buffer. Each number
 * writer picks a blank flag, a width and the surrounding text; single numbers go through
 * writeNumber, groups through an InPlace that reserves room once and commits the total when
 * destroyed. formatFixed makes the digits in both cases, and also for writtenAlike, which compares
 * texts instead of writing them.
 */
#include "numeric/number_writers.h"

#include <algorithm>
#include <cassert>
#include <charconv>

#include "numeric/fixed_format.h"

namespace huva {
namespace {

void writeNumber(OutputStream& out, int precision, double value, bool blankFlag, int width) {
  char* place = out.reserve(FIXED_TEXT_MAX);
  out.commit(formatFixed(place, value, precision, blankFlag, width));
}

// Up to four numbers in one form, with short texts around and between them,
// written straight into the stream's buffer after one room check.
class InPlace {
 public:
  // Reserves for the worst case, 4 * 400 + 32 = 1632 bytes, so that number and text can store
  // without asking for room again.
  InPlace(OutputStream& out, int precision, bool blankFlag, int width)
      : out_(out),
        start_(out.reserve(MAX_NUMBERS * FIXED_TEXT_MAX + TEXT_ROOM)),
        at_(start_),
        precision_(precision),
        blankFlag_(blankFlag),
        width_(width) {}
  // The stream learns the length only here, so nothing else may write to it while the piece lives.
  ~InPlace() { out_.commit(static_cast<std::size_t>(at_ - start_)); }
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;

  void number(double value) {
    assert(++numbers_ <= MAX_NUMBERS);
    // Moves on by the text's length alone, so the next piece overwrites any spare bytes
    // formatFixed touched. A NaN or infinity adds nothing, yet the separators around it stay.
    at_ += formatFixed(at_, value, precision_, blankFlag_, width_);
  }
  // The texts of one piece hold at most TEXT_ROOM characters in all.
  void text(std::string_view piece) {
    assert((textUsed_ += piece.size()) <= TEXT_ROOM);
    at_ = std::copy(piece.begin(), piece.end(), at_);
  }
  // "a b c".
  void spaced(double a, double b, double c) {
    number(a);
    text(" ");
    number(b);
    text(" ");
    number(c);
  }

 private:
  static constexpr std::size_t MAX_NUMBERS = 4;
  // The longest use is writeInversePlane: 9 for the prefix, 2 blanks, 2 for "> " and 11 for the
  // suffix, 24 in all.
  static constexpr std::size_t TEXT_ROOM = 32;
  OutputStream& out_;
  // Declared before at_, which is initialised from it: members are set up in declaration order.
  char* const start_;
  char* at_;
  int precision_;
  bool blankFlag_;
  int width_;
#ifndef NDEBUG
  std::size_t numbers_ = 0;
  std::size_t textUsed_ = 0;
#endif
};

// "<a, b, c>" with every number in one form.
void writeBracketed(OutputStream& out, int precision, bool blankFlag, int width, double a, double b,
                    double c) {
  InPlace piece(out, precision, blankFlag, width);
  piece.text("<");
  piece.number(a);
  piece.text(", ");
  piece.number(b);
  piece.text(", ");
  piece.number(c);
  piece.text(">");
}

void writeTransform(OutputStream& out, std::string_view prefix, int precision, double x, double y,
                    double z) {
  InPlace piece(out, precision, true, 0);
  piece.text(prefix);
  piece.spaced(x, y, z);
  piece.text(">\n");
}

void writeVectorAndNumber(OutputStream& out, std::string_view prefix, int precision, double x,
                          double y, double z, double last, std::string_view suffix) {
  InPlace piece(out, precision, true, 0);
  piece.text(prefix);
  piece.spaced(x, y, z);
  piece.text("> ");
  piece.number(last);
  piece.text(suffix);
}

}  // namespace

void writeIndent6(OutputStream& out) { out.write("      "); }
void writeIndent9(OutputStream& out) { out.write("         "); }
void writeIndent12(OutputStream& out) { out.write("            "); }

void writeBlankNumber(OutputStream& out, int precision, double value) {
  writeNumber(out, precision, value, true, 0);
}

void writeBlankTriple(OutputStream& out, int precision, double x, double y, double z) {
  // The temporary dies at the end of this statement, and that commits the text.
  InPlace(out, precision, true, 0).spaced(x, y, z);
}

void writeTranslate(OutputStream& out, int precision, double x, double y, double z) {
  writeTransform(out, "translate <", precision, x, y, z);
}

void writeScale(OutputStream& out, int precision, double x, double y, double z) {
  writeTransform(out, "scale     <", precision, x, y, z);
}

void writeRotate(OutputStream& out, int precision, double x, double y, double z) {
  writeTransform(out, "rotate    <", precision, x, y, z);
}

void writeSphere(OutputStream& out, int precision, double x, double y, double z, double radius) {
  writeVectorAndNumber(out, "sphere { <", precision, x, y, z, radius, " }\n");
}

void writePlane(OutputStream& out, int precision, double x, double y, double z, double distance) {
  writeVectorAndNumber(out, "plane { <", precision, x, y, z, distance, " }\n");
}

void writeInversePlane(OutputStream& out, int precision, double x, double y, double z,
                       double distance) {
  writeVectorAndNumber(out, "plane { <", precision, x, y, z, distance, " inverse }\n");
}

void writeWideVector(OutputStream& out, int precision, double a, double b, double c) {
  InPlace(out, precision, true, 10).spaced(a, b, c);
}

void writeBracketVector(OutputStream& out, int precision, double a, double b, double c) {
  writeBracketed(out, precision, false, 10, a, b, c);
}

void writeWideScalar(OutputStream& out, int precision, double value) {
  writeNumber(out, precision, value, true, 10);
}

void writePlainNumber(OutputStream& out, int precision, double value) {
  writeNumber(out, precision, value, false, 0);
}

void writeCommaVector(OutputStream& out, int precision, double x, double y, double z) {
  writeBracketed(out, precision, false, 0, x, y, z);
}

namespace {

// The text without the minus sign of a negative zero.
std::string_view unsignedZero(std::string_view text) {
  // "-0.000" loses its sign, while "-0.010" keeps it because of the 1. The size test also keeps
  // text[0] from being read in an empty text.
  if (text.size() > 1 && text[0] == '-' &&
      text.find_first_not_of("0.", 1) == std::string_view::npos) {
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

// At precision 2, 0.001 and -0.001 give "0.00" and "-0.00" and count as alike; so do two
// non-finite values, whose texts are both empty.
bool writtenAlike(int precision, double a, double b) {
  char textA[FIXED_TEXT_MAX], textB[FIXED_TEXT_MAX];
  std::string_view first(textA, formatFixed(textA, a, precision, false, 0));
  std::string_view second(textB, formatFixed(textB, b, precision, false, 0));
  return unsignedZero(first) == unsignedZero(second);
}

void writeInteger(OutputStream& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room here.
  char* place = out.reserve(24);
  out.commit(static_cast<std::size_t>(std::to_chars(place, place + 24, value).ptr - place));
}

}  // namespace huva
