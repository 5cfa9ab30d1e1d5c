#pragma once

#include "geometry/extents.h"

namespace huva {

// The sphere through the corners of a box, centred on the box.
struct BoundingSphere {
  double cx = 0.0, cy = 0.0, cz = 0.0, radius = 0.0;
};

// The sphere through the corners of `box`, its radius enlarged by
// `fudgePercent` percent.
BoundingSphere boundingSphere(const Extents& box, double fudgePercent);

}  // namespace huva
