/*
 * Gives the plain connector in two forms: a scaled and placed Connector_1, or bare end circles for
 * a cone writer.
 */
#include "connectors/cylindrical_connector.h"

#include "connectors/placement.h"
#include "connectors/pretexture.h"
#include "numeric/number_writers.h"

namespace huva {

void writePovCylinder(OutputStream& out, const Segment& s, int precision,
                      bool pretextureTransforms) {
  const DotPoint& cur = s.from;
  out.write("      object {\n");
  out.write("         Connector_1\n");
  // Scaling comes before the placement, while the length still lies along x: length 2 and radius
  // 0.5 give 2, 0.5, 0.5.
  if (s.length != 1.0 || cur.radius != 1.0) {
    writeIndent9(out);
    writeScale(out, precision, s.length, cur.radius, cur.radius);
  }
  writeSegmentPlacement(out, s, precision);
  if (pretextureTransforms) writePretextureTransforms(out, INDENT_9);
  out.write("         texture { YourTexture }\n");
  out.write("      }\n");
}

ConeEnds cylinderEnds(const Segment& s) { return {s.from, s.to}; }

}  // namespace huva
