#pragma once

#include "numeric/dot_point.h"
#include "numeric/output_stream.h"

namespace huva {

// A straight cone piece given by its two end circles: `base` on the side of
// the current dot, `apex` on the side of the next one, each a centre and a radius.
struct ConeEnds {
  DotPoint base;
  DotPoint apex;
};

// Vivid's cone statement, y and z exchanged: "cone = { base = ...; }\n".
void writeVividCone(OutputStream& out, int precision, const ConeEnds& ends);
// Polyray's cone object: "object { cone <...>, r, <...>, r YourTexture YourTransform  }\n".
void writePolyrayCone(OutputStream& out, int precision, const ConeEnds& ends);

// POV-Ray 3.7's open cone between the two end circles, and its open
// cylinder from base to apex with the base radius, each with the texture
// YourTexture after the pre-texture transforms when `pretextureTransforms`.
void writePov37Cone(OutputStream& out, int precision, const ConeEnds& ends,
                    bool pretextureTransforms);
void writePov37Cylinder(OutputStream& out, int precision, const ConeEnds& ends,
                        bool pretextureTransforms);

}  // namespace huva
