#include "geometry/taper.h"

#include <cmath>

namespace huva {
namespace {

// The segment's angles are in degrees.
const double DEG_TO_RAD = degreesToRadians();

bool allFinite(const Taper& t) {
  for (double v : {t.smallToApex, t.bigToApex, t.bigPlane, t.smallPlane, t.length, t.bigEndRadius,
                   t.smallEndRadius, t.stretch}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Turns a point of the segment's local frame (x along the segment) onto the
// segment: about z by angleZ, then about y by angleY, then moved to its start.
DotPoint placeOnSegment(double localX, double radius, const Segment& s) {
  double x = localX, y = 0.0, z = 0.0;
  if (s.angleZ != 0.0) {
    double t = s.angleZ * DEG_TO_RAD;
    double turnedX = x * std::cos(t) - y * std::sin(t);
    y = x * std::sin(t) + y * std::cos(t);
    x = turnedX;
  }
  if (s.angleY != 0.0) {
    double t = s.angleY * DEG_TO_RAD;
    double turnedX = x * std::cos(t) + z * std::sin(t);
    z = -x * std::sin(t) + z * std::cos(t);
    x = turnedX;
  }
  const DotPoint& cur = s.from;
  if (cur.x != 0.0 || cur.y != 0.0 || cur.z != 0.0) {
    x = x + cur.x;
    y = y + cur.y;
    z = z + cur.z;
  }
  return {x, y, z, radius};
}

}  // namespace

std::optional<Taper> computeTaper(double curRadius, double nextRadius, double L) {
  Taper t;
  t.curIsBig = curRadius > nextRadius;
  double Rb = t.curIsBig ? curRadius : nextRadius;
  double Rs = t.curIsBig ? nextRadius : curRadius;
  if (Rs < 0.0 || L <= Rb - Rs) return std::nullopt;
  t.smallToApex = (Rs / (Rb - Rs)) * L;
  t.bigToApex = L + t.smallToApex;
  t.bigPlane = Rb * Rb / t.bigToApex;
  // A point dot is its own touching circle: nothing to divide.
  t.smallPlane = Rs == 0.0 ? 0.0 : Rs * Rs / t.smallToApex;
  t.length = (L - t.bigPlane) + t.smallPlane;
  t.bigEndRadius = std::sqrt(Rb * Rb - t.bigPlane * t.bigPlane);
  t.smallEndRadius = std::sqrt(Rs * Rs - t.smallPlane * t.smallPlane);
  t.stretch = t.length / std::fabs(t.bigEndRadius - t.smallEndRadius);
  if (!allFinite(t)) return std::nullopt;
  return t;
}

ConeEnds taperEnds(const Taper& t, const Segment& s) {
  if (t.curIsBig) {
    double base = std::fabs(t.bigPlane);
    return {placeOnSegment(base, t.bigEndRadius, s),
            placeOnSegment(base + std::fabs(t.length), t.smallEndRadius, s)};
  }
  return {placeOnSegment(-std::fabs(t.smallPlane), t.smallEndRadius, s),
          placeOnSegment(std::fabs(t.length) - std::fabs(t.smallPlane), t.bigEndRadius, s)};
}

}  // namespace huva
