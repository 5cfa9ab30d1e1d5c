/*
 * Writes a taper by clipping Connector_2 along x, then shifting, stretching and perhaps mirroring
 * the piece before the common segment placement.
 */
#include "connectors/tapered_connector.h"

#include "connectors/placement.h"
#include "connectors/pretexture.h"
#include "numeric/number_writers.h"

namespace huva {
namespace {

void writeShiftAlongX(OutputStream& out, int precision, double distance) {
  if (distance == 0.0) return;
  writeIndent9(out);
  writeTranslate(out, precision, -distance, 0.0, 0.0);
}

}  // namespace

void writePovTaperedConnector(OutputStream& out, const Segment& s, const Taper& t, int precision,
                              bool pretextureTransforms) {
  out.write("      object {\n");
  out.write("         quadric { Connector_2 }\n");
  out.write("         clipped_by {\n");
  writeIndent12(out);
  writePlane(out, precision, 1.0, 0.0, 0.0, t.bigEndRadius);
  writeIndent12(out);
  writeInversePlane(out, precision, 1.0, 0.0, 0.0, t.smallEndRadius);
  out.write("         }\n");
  // Put the end that stays at the touching circle first at the origin.
  writeShiftAlongX(out, precision, t.curIsBig ? t.bigEndRadius : t.smallEndRadius);
  // The stretch follows the first shift so that the end at the origin stays put. With radii 1 and
  // 2, a small start, stretch 3 and smallPlane 0.5, x runs 1 to 2, then 0 to 1, 0 to 3 and finally
  // -0.5 to 2.5.
  if (t.stretch != 1.0) {
    writeIndent9(out);
    writeScale(out, precision, t.stretch, 1.0, 1.0);
  }
  writeShiftAlongX(out, precision, t.curIsBig ? t.bigPlane : t.smallPlane);
  // A big start leaves the piece pointing towards -x; the half turn about y points it along +x.
  if (t.curIsBig) {
    writeIndent9(out);
    writeRotate(out, precision, 0.0, 180.0, 0.0);
  }
  writeSegmentPlacement(out, s, precision);
  if (pretextureTransforms) writePretextureTransforms(out, INDENT_9);
  out.write("         texture { YourTexture }\n");
  out.write("      }\n");
}

}  // namespace huva
