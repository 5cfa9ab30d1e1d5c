/*
 * Turns numbers into the scene text lines that the POV-Ray forms share. The shape functions only
 * pick the wording and hand it to one of two helpers, which write the numbers between the fixed
 * parts. No state is kept here between calls, so the order of calls alone decides the order of the
 * lines in the stream. The comparison function writes nothing: it formats two numbers into local
 * buffers and compares the texts. The bounds summary takes its centre from boundingSphere.
 */
#include "forms/povray_text.h"

#include <cmath>

#include "geometry/bounding_sphere.h"
#include "output/number_writers.h"

namespace huva {
namespace {

// `prefix` must already hold the opening "<"; only the closing ">" and the line end are added
// here.
void writeTransform(OutputStream& out, std::string_view prefix, int precision, double x, double y,
                    double z) {
  NumberPiece piece(out, precision, true, 0);
  piece.text(prefix);
  piece.spaced(x, y, z);
  piece.text(">\n");
}

// As above, `prefix` opens the vector. `suffix` must close the object's brace and end the line,
// since nothing follows it.
void writeVectorAndNumber(OutputStream& out, std::string_view prefix, int precision, double x,
                          double y, double z, double last, std::string_view suffix) {
  NumberPiece piece(out, precision, true, 0);
  piece.text(prefix);
  piece.spaced(x, y, z);
  piece.text("> ");
  piece.number(last);
  piece.text(suffix);
}

// The text without the minus sign of a negative zero.
std::string_view unsignedZero(std::string_view text) {
  // Only zeros and points may follow the sign: "-0.00" becomes "0.00", while "-0.01" keeps its
  // minus. The size test leaves a lone "-" as it is. The result is a view into the caller's
  // buffer.
  if (text.size() > 1 && text[0] == '-' &&
      text.find_first_not_of("0.", 1) == std::string_view::npos) {
    text.remove_prefix(1);
  }
  return text;
}

void writeSummaryLine(OutputStream& out, std::string_view label, int precision, double value) {
  out.write(label);
  writeBlankNumber(out, precision, value);
  out.write("\n");
}

}  // namespace

void writeIndent6(OutputStream& out) { out.write(INDENT_6); }
void writeIndent9(OutputStream& out) { out.write(INDENT_9); }
void writeIndent12(OutputStream& out) { out.write(INDENT_12); }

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

// Differs from writePlane only in the suffix; POV-Ray's `inverse` swaps the inside and outside of
// the half-space.
void writeInversePlane(OutputStream& out, int precision, double x, double y, double z,
                       double distance) {
  writeVectorAndNumber(out, "plane { <", precision, x, y, z, distance, " inverse }\n");
}

bool writtenAlike(int precision, double a, double b) {
  // Two texts that are the same stand for one decimal, from which each
  // number lies half a unit of its last place at most: numbers further
  // apart than a unit never are (the margin covers the subtraction's
  // rounding), and most connectors are told so without their texts.
  constexpr double UNITS[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10};
  // The range test also guards the index into UNITS; with another precision, or a NaN difference,
  // the texts decide.
  if (precision >= 0 && precision <= 10 && std::fabs(a - b) > 1.001 * UNITS[precision]) {
    return false;
  }
  char textA[FIXED_TEXT_MAX], textB[FIXED_TEXT_MAX];
  // Small differences need the texts: at precision 2, 1.004 and 1.006 give "1.00" and "1.01" and
  // differ, while 0.004 and -0.004 give "0.00" and "-0.00" and count as alike.
  std::string_view first(textA, formatFixed(textA, a, precision, false, 0));
  std::string_view second(textB, formatFixed(textB, b, precision, false, 0));
  return unsignedZero(first) == unsignedZero(second);
}

// POV-Ray applies transformations in the order written, so the scale has to stay between the two
// translations.
void writePretextureTransforms(OutputStream& out, std::string_view indent, bool commas) {
  out.write(indent);
  out.write(commas ? "translate < transx1, transy1, transz1 >\n"
                   : "translate < transx1 transy1 transz1 >\n");
  out.write(indent);
  out.write(commas ? "scale     < scalex1, scaley1, scalez1 >\n"
                   : "scale     < scalex1 scaley1 scalez1 >\n");
  out.write(indent);
  out.write(commas ? "translate < transx2, transy2, transz2 >\n"
                   : "translate < transx2 transy2 transz2 >\n");
}

// The fudge factor enlarges only the sphere's radius, which is not printed, so the centre lines
// are the same for any `fudgePercent`. The comment marks keep the whole block out of the scene.
void writeBoundsSummary(OutputStream& out, int precision, const Extents& b, double fudgePercent) {
  const BoundingSphere s = boundingSphere(b, fudgePercent);
  out.write("/*\n");
  out.write("   Fudge factor: ");
  writeBlankNumber(out, precision, fudgePercent);
  out.write(" percent \n");
  writeSummaryLine(out, "   Maximum x coordinate: ", precision, b.maxX);
  writeSummaryLine(out, "           y coordinate: ", precision, b.maxY);
  writeSummaryLine(out, "           z coordinate: ", precision, b.maxZ);
  writeSummaryLine(out, "   Minimum x coordinate: ", precision, b.minX);
  writeSummaryLine(out, "           y coordinate: ", precision, b.minY);
  writeSummaryLine(out, "           z coordinate: ", precision, b.minZ);
  writeSummaryLine(out, "   Center  x coordinate: ", precision, s.cx);
  writeSummaryLine(out, "           y coordinate: ", precision, s.cy);
  writeSummaryLine(out, "           z coordinate: ", precision, s.cz);
  out.write("*/\n");
}

}  // namespace huva
