/*
 * Turns a box into the text of a POV-Ray bounding volume: the box becomes one centre and radius,
 * written either as a sphere or as a scaled and moved Dot quadric. writeBounds computes the sphere
 * once and uses it for both the block and the optional summary after it, so the two agree.
 * writeBoundsSummary works the sphere out again from its own arguments, as nothing is kept between
 * calls.
 */
#include "connectors/bounds.h"

#include <cmath>
#include <string_view>

#include "connectors/pretexture.h"
#include "numeric/number_writers.h"

namespace huva {
namespace {

struct BoundingSphere {
  double cx, cy, cz, radius;
};

// The radius is half the box's diagonal, so before the fudge the corners lie on the sphere. Sides
// of 2, 4 and 4 have halves 1, 2 and 2 and give 3; a fudge of 10 percent makes that 3.3.
BoundingSphere boundingSphere(const Extents& b, double fudgePercent) {
  BoundingSphere s;
  s.cx = (b.maxX + b.minX) / 2.0;
  s.cy = (b.maxY + b.minY) / 2.0;
  s.cz = (b.maxZ + b.minZ) / 2.0;
  double hx = std::fabs((b.maxX - b.minX) / 2.0);
  double hy = std::fabs((b.maxY - b.minY) / 2.0);
  double hz = std::fabs((b.maxZ - b.minZ) / 2.0);
  double r = std::sqrt(hx * hx + hy * hy + hz * hz);
  s.radius = r + (fudgePercent / 100.0) * r;
  return s;
}

// "x y z>\n" in the blank-flag form.
void writeVectorLine(OutputStream& out, int precision, double x, double y, double z) {
  writeBlankTriple(out, precision, x, y, z);
  out.write(">\n");
}

void writeSummaryLine(OutputStream& out, std::string_view label, int precision, double value) {
  out.write(label);
  writeBlankNumber(out, precision, value);
  out.write("\n");
}

// Prints the centre but not the radius, so the fudge shows here only as its percentage.
void writeSummary(OutputStream& out, int precision, const Extents& b, const BoundingSphere& s,
                  double fudgePercent) {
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

}  // namespace

void writeBounds(OutputStream& out, const BoundsStyle& style, const Extents& box,
                 double fudgePercent) {
  const BoundingSphere s = boundingSphere(box, fudgePercent);
  const int p = style.precision;
  // An inner group's block stands three blanks deeper than the outer one's.
  const std::string_view outer = style.nested ? INDENT_6 : std::string_view("   ");
  const std::string_view inner = style.nested ? INDENT_9 : INDENT_6;
  const std::string_view content = style.nested ? INDENT_12 : INDENT_9;

  out.write(outer);
  out.write("bounded_by {\n");
  if (style.optimizedSpheres) {
    out.write(inner);
    out.write("sphere { <");
    writeBlankTriple(out, p, s.cx, s.cy, s.cz);
    out.write("> ");
    writeBlankNumber(out, p, s.radius);
    out.write(" }\n");
    // The sphere's brace is already closed, so these transforms follow it inside bounded_by; the
    // quadric below takes them before its own brace.
    if (style.pretextureTransforms) writePretextureTransforms(out, content);
  } else {
    out.write(inner);
    out.write("quadric {\n");
    out.write(content);
    out.write("Dot\n");
    out.write(content);
    // The scale must precede the move, since POV-Ray applies transforms in written order: with
    // radius 3, a centre at x = 5 moved first would end up at 15.
    out.write("scale <");
    writeVectorLine(out, p, s.radius, s.radius, s.radius);
    out.write(content);
    out.write("translate <");
    writeVectorLine(out, p, s.cx, s.cy, s.cz);
    if (style.pretextureTransforms) writePretextureTransforms(out, content);
    out.write(inner);
    out.write("}\n");
  }
  out.write(outer);
  out.write("}\n");
  if (style.boundingSummary) writeSummary(out, p, box, s, fudgePercent);
}

void writeBoundsSummary(OutputStream& out, int precision, const Extents& box,
                        double fudgePercent) {
  writeSummary(out, precision, box, boundingSphere(box, fudgePercent), fudgePercent);
}

}  // namespace huva
