#pragma once

#include "numeric/dot_point.h"
#include "numeric/output_stream.h"

namespace huva {

struct SphereStyle {
  int precision = 6;
  bool optimizedSpheres = false;      // a plain sphere rather than the Dot quadric
  bool spheresOnly = false;           // the bare shape: its union has the texture
  bool pretextureTransforms = false;
};

// The sphere of one dot in each dialect; Vivid exchanges y and z.
void writePovDotSphere(OutputStream& out, const DotPoint& dot, const SphereStyle& style);
// POV-Ray 3.7's native sphere; `optimizedSpheres` changes nothing here.
void writePov37DotSphere(OutputStream& out, const DotPoint& dot, const SphereStyle& style);
void writeVividDotSphere(OutputStream& out, const DotPoint& dot, int precision);
void writePolyrayDotSphere(OutputStream& out, const DotPoint& dot, int precision);

}  // namespace huva
