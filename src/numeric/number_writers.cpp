#include "numeric/number_writers.h"

#include <algorithm>
#include <charconv>

#include "numeric/fixed_format.h"

namespace huva {
namespace {

void writeNumber(OutputStream& out, int precision, double value, bool blankFlag, int width) {
  char* place = out.reserve(FIXED_TEXT_MAX);
  out.commit(formatFixed(place, value, precision, blankFlag, width));
}

// Three numbers in one form, with short texts around and between them,
// written straight into the stream's buffer.
class TripleInPlace {
 public:
  TripleInPlace(OutputStream& out, int precision, bool blankFlag, int width)
      : out_(out),
        start_(out.reserve(3 * FIXED_TEXT_MAX + TEXT_ROOM)),
        at_(start_),
        precision_(precision),
        blankFlag_(blankFlag),
        width_(width) {}
  ~TripleInPlace() { out_.commit(static_cast<std::size_t>(at_ - start_)); }
  TripleInPlace(const TripleInPlace&) = delete;
  TripleInPlace& operator=(const TripleInPlace&) = delete;

  void number(double value) { at_ += formatFixed(at_, value, precision_, blankFlag_, width_); }
  // The texts of one triple hold at most TEXT_ROOM characters in all.
  void text(std::string_view piece) { at_ = std::copy(piece.begin(), piece.end(), at_); }

 private:
  static constexpr std::size_t TEXT_ROOM = 6;
  OutputStream& out_;
  char* const start_;
  char* at_;
  int precision_;
  bool blankFlag_;
  int width_;
};

// "<a, b, c>" with every number in one form.
void writeBracketed(OutputStream& out, int precision, bool blankFlag, int width, double a,
                    double b, double c) {
  TripleInPlace triple(out, precision, blankFlag, width);
  triple.text("<");
  triple.number(a);
  triple.text(", ");
  triple.number(b);
  triple.text(", ");
  triple.number(c);
  triple.text(">");
}

// "a b c" with every number in one form.
void writeSpaced(OutputStream& out, int precision, int width, double a, double b, double c) {
  TripleInPlace triple(out, precision, true, width);
  triple.number(a);
  triple.text(" ");
  triple.number(b);
  triple.text(" ");
  triple.number(c);
}

void writeTransform(OutputStream& out, std::string_view prefix, int precision, double x, double y,
                    double z) {
  out.write(prefix);
  writeBlankTriple(out, precision, x, y, z);
  out.write(">\n");
}

void writeVectorAndNumber(OutputStream& out, std::string_view prefix, int precision, double x,
                          double y, double z, double last, std::string_view suffix) {
  out.write(prefix);
  writeBlankTriple(out, precision, x, y, z);
  out.write("> ");
  writeBlankNumber(out, precision, last);
  out.write(suffix);
}

}  // namespace

void writeIndent6(OutputStream& out) { out.write("      "); }
void writeIndent9(OutputStream& out) { out.write("         "); }
void writeIndent12(OutputStream& out) { out.write("            "); }

void writeBlankNumber(OutputStream& out, int precision, double value) {
  writeNumber(out, precision, value, true, 0);
}

void writeBlankTriple(OutputStream& out, int precision, double x, double y, double z) {
  writeSpaced(out, precision, 0, x, y, z);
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
  writeSpaced(out, precision, 10, a, b, c);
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

bool writtenAlike(int precision, double a, double b) {
  char textA[FIXED_TEXT_MAX], textB[FIXED_TEXT_MAX];
  std::string_view first(textA, formatFixed(textA, a, precision, false, 0));
  return first == std::string_view(textB, formatFixed(textB, b, precision, false, 0));
}

void writeInteger(OutputStream& out, std::int64_t value) {
  char* place = out.reserve(24);
  out.commit(static_cast<std::size_t>(std::to_chars(place, place + 24, value).ptr - place));
}

void showConnecting(OutputStream& console, std::int64_t n) {
  console.write("\r     Connecting dot ");
  writeInteger(console, n);
  console.write(" to dot ");
  writeInteger(console, n + 1);
}

}  // namespace huva
