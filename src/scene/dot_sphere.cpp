/*
 * Turns one dot into a sphere statement in the syntax of POV-Ray, POV-Ray 3.7, Vivid or Polyray.
 * Each function writes straight to the stream and keeps no state between dots. The two POV-Ray
 * forms give either a bare shape, for an enclosing group that carries the texture, or a complete
 * object with a texture of its own.
 */
#include "scene/dot_sphere.h"

#include "connectors/pretexture.h"
#include "numeric/number_writers.h"

namespace huva {
namespace {

// The unit sphere Dot, sized about the origin and then moved to the dot.
void writeQuadricShape(OutputStream& out, const DotPoint& dot, int precision) {
  out.write("         quadric {\n");
  out.write("            Dot\n");
  // A radius of exactly 1 needs no scale and a dot at the origin no translate, so those lines are
  // left out. The scale must come first: with radius 3 at x = 2, scaling after the move would put
  // the centre at x = 6.
  if (dot.radius != 1.0) {
    writeIndent12(out);
    writeScale(out, precision, dot.radius, dot.radius, dot.radius);
  }
  if (dot.x != 0.0 || dot.y != 0.0 || dot.z != 0.0) {
    writeIndent12(out);
    writeTranslate(out, precision, dot.x, dot.y, dot.z);
  }
  out.write("         }\n");
}

void writeShape(OutputStream& out, const DotPoint& dot, const SphereStyle& style) {
  if (style.optimizedSpheres) {
    writeIndent9(out);
    writeSphere(out, style.precision, dot.x, dot.y, dot.z, dot.radius);
  } else {
    writeQuadricShape(out, dot, style.precision);
  }
}

}  // namespace

void writePovDotSphere(OutputStream& out, const DotPoint& dot, const SphereStyle& style) {
  if (style.spheresOnly) {
    writeShape(out, dot, style);
    return;
  }
  out.write("      object {\n");
  writeShape(out, dot, style);
  // The transforms stand ahead of the texture because POV-Ray applies a transform to the textures
  // already given; after it, they would change the pattern too.
  if (style.pretextureTransforms) writePretextureTransforms(out, INDENT_9);
  out.write("         texture { YourTexture }\n");
  out.write("      }\n");
}

void writePov37DotSphere(OutputStream& out, const DotPoint& dot, const SphereStyle& style) {
  auto writeCentreAndRadius = [&] {
    writeCommaVector(out, style.precision, dot.x, dot.y, dot.z);
    out.write(", ");
    writePlainNumber(out, style.precision, dot.radius);
  };
  if (style.spheresOnly) {
    // The bare shape: its group carries the texture.
    out.write("         sphere { ");
    writeCentreAndRadius();
    out.write(" }\n");
    return;
  }
  out.write("      sphere {\n");
  writeIndent9(out);
  writeCentreAndRadius();
  out.write("\n");
  if (style.pretextureTransforms) writeCommaPretextureTransforms(out, INDENT_9);
  out.write("         texture { YourTexture }\n");
  out.write("      }\n");
}

void writeVividDotSphere(OutputStream& out, const DotPoint& dot, int precision) {
  out.write("sphere = { center = ");
  // The dot (1, 2, 3) goes out as 1, 3, 2.
  writeWideVector(out, precision, dot.x, dot.z, dot.y);
  out.write("; radius = ");
  writeWideScalar(out, precision, dot.radius);
  out.write("; }\n");
}

void writePolyrayDotSphere(OutputStream& out, const DotPoint& dot, int precision) {
  out.write("object { sphere ");
  writeBracketVector(out, precision, dot.x, dot.y, dot.z);
  out.write(", ");
  writeWideScalar(out, precision, dot.radius);
  out.write(" YourTexture YourTransform }\n");
}

}  // namespace huva
