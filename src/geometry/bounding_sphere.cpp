/*
 * Finds the sphere around a box: the midpoints give its centre, half the diagonal its radius.
 */
#include "geometry/bounding_sphere.h"

#include <cmath>

namespace huva {

BoundingSphere boundingSphere(const Extents& b, double fudgePercent) {
  BoundingSphere s;
  s.cx = (b.maxX + b.minX) / 2.0;
  s.cy = (b.maxY + b.minY) / 2.0;
  s.cz = (b.maxZ + b.minZ) / 2.0;
  double hx = std::fabs((b.maxX - b.minX) / 2.0);
  double hy = std::fabs((b.maxY - b.minY) / 2.0);
  double hz = std::fabs((b.maxZ - b.minZ) / 2.0);
  double r = std::sqrt(hx * hx + hy * hy + hz * hz);
  // Half sides 3, 4 and 12 give r = 13; 10 percent makes it 14.3.
  s.radius = r + (fudgePercent / 100.0) * r;
  return s;
}

}  // namespace huva
