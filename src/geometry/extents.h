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
inline Extents boxOf(const DotPoint& d) {
  return {d.x + d.radius, d.x - d.radius, d.y + d.radius,
          d.y - d.radius, d.z + d.radius, d.z - d.radius};
}

// Widens `box` to hold another box, or the dot's sphere (strict
// comparisons). Inline: the walk takes in every dot.
inline void takeIn(Extents& box, const Extents& other) {
  if (other.maxX > box.maxX) box.maxX = other.maxX;
  if (other.minX < box.minX) box.minX = other.minX;
  if (other.maxY > box.maxY) box.maxY = other.maxY;
  if (other.minY < box.minY) box.minY = other.minY;
  if (other.maxZ > box.maxZ) box.maxZ = other.maxZ;
  if (other.minZ < box.minZ) box.minZ = other.minZ;
}
inline void takeIn(Extents& box, const DotPoint& dot) { takeIn(box, boxOf(dot)); }

}  // namespace huva
