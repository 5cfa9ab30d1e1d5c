#pragma once

#include "connectors/extents.h"
#include "numeric/output_stream.h"

namespace huva {

struct BoundsStyle {
  bool nested = true;              // closes an inner group: one level deeper
  bool optimizedSpheres = false;   // a plain sphere rather than the Dot quadric
  bool pretextureTransforms = false;
  bool boundingSummary = false;    // append the comment with the box and centre
  int precision = 6;
};

// The bounded_by block of one POV-Ray group: the sphere through the corners
// of `box`, its radius enlarged by `fudgePercent` percent.
void writeBounds(OutputStream& out, const BoundsStyle& style, const Extents& box,
                 double fudgePercent);

// The bounding summary comment alone (/b without a bounded_by block): the
// fudge factor, the box and the centre of its bounding sphere.
void writeBoundsSummary(OutputStream& out, int precision, const Extents& box,
                        double fudgePercent);

}  // namespace huva
