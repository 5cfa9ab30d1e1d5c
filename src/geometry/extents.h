#pragma once

#include "numeric/dot_point.h"

namespace huva {

// An axis-aligned box, kept per group of objects and for the whole model.
struct Extents {
  double maxX = 0.0, minX = 0.0;
  double maxY = 0.0, minY = 0.0;
  double maxZ = 0.0, minZ = 0.0;
};

// The box that a dot's sphere fills.
Extents boxOf(const DotPoint& dot);
// Widens `box` to hold the dot's sphere, or another box (strict comparisons).
void takeIn(Extents& box, const DotPoint& dot);
void takeIn(Extents& box, const Extents& other);

}  // namespace huva
