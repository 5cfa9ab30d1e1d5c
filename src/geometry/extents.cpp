/*
 * Grows an axis-aligned box over other boxes and over spheres, each sphere first turned into its
 * own box.
 */
#include "geometry/extents.h"

namespace huva {

Extents boxOf(const DotPoint& d) {
  return {d.x + d.radius, d.x - d.radius, d.y + d.radius,
          d.y - d.radius, d.z + d.radius, d.z - d.radius};
}

// A NaN bound in `other` fails its comparison and changes nothing. A default box already holds the
// origin, and keeps it.
void takeIn(Extents& box, const Extents& other) {
  if (other.maxX > box.maxX) box.maxX = other.maxX;
  if (other.minX < box.minX) box.minX = other.minX;
  if (other.maxY > box.maxY) box.maxY = other.maxY;
  if (other.minY < box.minY) box.minY = other.minY;
  if (other.maxZ > box.maxZ) box.maxZ = other.maxZ;
  if (other.minZ < box.minZ) box.minZ = other.minZ;
}

void takeIn(Extents& box, const DotPoint& dot) { takeIn(box, boxOf(dot)); }

}  // namespace huva
