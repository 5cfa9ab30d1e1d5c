#include "numeric/number_writers.h"

#include <charconv>

#include "numeric/fixed_format.h"

namespace huva {
namespace {

void writeNumber(OutputStream& out, int precision, double value, bool blankFlag, int width) {
  char* place = out.reserve(FIXED_TEXT_MAX);
  out.commit(formatFixed(place, value, precision, blankFlag, width));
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
  writeBlankNumber(out, precision, x);
  out.put(' ');
  writeBlankNumber(out, precision, y);
  out.put(' ');
  writeBlankNumber(out, precision, z);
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
  writeNumber(out, precision, a, true, 10);
  out.put(' ');
  writeNumber(out, precision, b, true, 10);
  out.put(' ');
  writeNumber(out, precision, c, true, 10);
}

void writeBracketVector(OutputStream& out, int precision, double a, double b, double c) {
  out.put('<');
  writeNumber(out, precision, a, false, 10);
  out.write(", ");
  writeNumber(out, precision, b, false, 10);
  out.write(", ");
  writeNumber(out, precision, c, false, 10);
  out.put('>');
}

void writeWideScalar(OutputStream& out, int precision, double value) {
  writeNumber(out, precision, value, true, 10);
}

void writePlainNumber(OutputStream& out, int precision, double value) {
  writeNumber(out, precision, value, false, 0);
}

void writeCommaVector(OutputStream& out, int precision, double x, double y, double z) {
  out.put('<');
  writePlainNumber(out, precision, x);
  out.write(", ");
  writePlainNumber(out, precision, y);
  out.write(", ");
  writePlainNumber(out, precision, z);
  out.put('>');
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
