/*
 * Writes a connector as a single cone or cylinder statement in the syntax of Vivid, Polyray or
 * POV-Ray 3.7. Each writer takes absolute end positions from ConeEnds, so no scaling, turning or
 * moving of a template is needed. The two POV-Ray 3.7 writers leave their block open after the
 * shape's numbers, and writePov37ConnectorEnd supplies the rest, closing brace included.
 */
#include "connectors/cone_forms.h"

#include "connectors/pretexture.h"
#include "numeric/number_writers.h"

namespace huva {
namespace {

// The lines after a connector's shape: open ends (the spheres close the
// tube), the pre-texture transforms, the texture and the closing brace.
void writePov37ConnectorEnd(OutputStream& out, bool pretextureTransforms) {
  out.write("         open\n");
  // The transforms stand before the texture because POV-Ray transforms also carry along a texture
  // given earlier; in this order they act on the shape alone.
  if (pretextureTransforms) writeCommaPretextureTransforms(out, INDENT_9);
  out.write("         texture { YourTexture }\n");
  out.write("      }\n");
}

}  // namespace

// Both ends need the same exchange, or the cone would tilt: a centre at (1, 2, 3) is written as 1,
// 3, 2. The radii are unaffected.
void writeVividCone(OutputStream& out, int precision, const ConeEnds& ends) {
  out.write("cone = { base = ");
  writeWideVector(out, precision, ends.base.x, ends.base.z, ends.base.y);
  out.write("; base_radius = ");
  writeWideScalar(out, precision, ends.base.radius);
  out.write("; apex = ");
  writeWideVector(out, precision, ends.apex.x, ends.apex.z, ends.apex.y);
  out.write("; apex_radius = ");
  writeWideScalar(out, precision, ends.apex.radius);
  out.write("; }\n");
}

void writePolyrayCone(OutputStream& out, int precision, const ConeEnds& ends) {
  out.write("object { cone ");
  writeBracketVector(out, precision, ends.base.x, ends.base.y, ends.base.z);
  out.write(", ");
  writeWideScalar(out, precision, ends.base.radius);
  out.write(", ");
  writeBracketVector(out, precision, ends.apex.x, ends.apex.y, ends.apex.z);
  out.write(", ");
  writeWideScalar(out, precision, ends.apex.radius);
  out.write(" YourTexture YourTransform  }\n");
}

void writePov37Cone(OutputStream& out, int precision, const ConeEnds& ends,
                    bool pretextureTransforms) {
  out.write("      cone {\n");
  writeIndent9(out);
  writeCommaVector(out, precision, ends.base.x, ends.base.y, ends.base.z);
  out.write(", ");
  writePlainNumber(out, precision, ends.base.radius);
  out.write(", ");
  writeCommaVector(out, precision, ends.apex.x, ends.apex.y, ends.apex.z);
  out.write(", ");
  writePlainNumber(out, precision, ends.apex.radius);
  out.write("\n");
  writePov37ConnectorEnd(out, pretextureTransforms);
}

// The apex radius is ignored, so the result fits both ends only when the radii are equal: with 1
// at the base and 2 at the apex, the tube has radius 1 throughout. Unlike the cone, both centres
// come first and the one radius last.
void writePov37Cylinder(OutputStream& out, int precision, const ConeEnds& ends,
                        bool pretextureTransforms) {
  out.write("      cylinder {\n");
  writeIndent9(out);
  writeCommaVector(out, precision, ends.base.x, ends.base.y, ends.base.z);
  out.write(", ");
  writeCommaVector(out, precision, ends.apex.x, ends.apex.y, ends.apex.z);
  out.write(", ");
  writePlainNumber(out, precision, ends.base.radius);
  out.write("\n");
  writePov37ConnectorEnd(out, pretextureTransforms);
}

}  // namespace huva
