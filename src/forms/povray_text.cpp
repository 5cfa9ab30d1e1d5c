#include "forms/povray_text.h"

#include "geometry/bounding_sphere.h"
#include "numeric/number_writers.h"

namespace huva {
namespace {

void writeSummaryLine(OutputStream& out, std::string_view label, int precision, double value) {
  out.write(label);
  writeBlankNumber(out, precision, value);
  out.write("\n");
}

}  // namespace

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
