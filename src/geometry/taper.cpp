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

// The turns that lay the segment's local frame (x along the segment) onto
// the segment: about z by angleZ, then about y by angleY. Their sines and
// cosines are taken once for both ends of a connector.
struct SegmentTurns {
  bool turnZ, turnY;
  double cosZ = 1.0, sinZ = 0.0, cosY = 1.0, sinY = 0.0;

  SegmentTurns(double angleZ, double angleY) : turnZ(angleZ != 0.0), turnY(angleY != 0.0) {
    if (turnZ) {
      double t = angleZ * DEG_TO_RAD;
      cosZ = std::cos(t);
      sinZ = std::sin(t);
    }
    if (turnY) {
      double t = angleY * DEG_TO_RAD;
      cosY = std::cos(t);
      sinY = std::sin(t);
    }
  }
};

// Turns a point of the segment's local frame onto the segment, then moves it
// to the segment's start.
DotPoint placeOnSegment(double localX, double radius, const DotPoint& cur,
                        const SegmentTurns& turns) {
  double x = localX, y = 0.0, z = 0.0;
  if (turns.turnZ) {
    double turnedX = x * turns.cosZ - y * turns.sinZ;
    y = x * turns.sinZ + y * turns.cosZ;
    x = turnedX;
  }
  if (turns.turnY) {
    double turnedX = x * turns.cosY + z * turns.sinY;
    z = -x * turns.sinY + z * turns.cosY;
    x = turnedX;
  }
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

TaperCircles taperCircles(const Taper& t) {
  if (t.curIsBig) {
    double base = std::fabs(t.bigPlane);
    return {base, t.bigEndRadius, base + std::fabs(t.length), t.smallEndRadius};
  }
  return {-std::fabs(t.smallPlane), t.smallEndRadius, std::fabs(t.length) - std::fabs(t.smallPlane),
          t.bigEndRadius};
}

ConeEnds placeTaperCircles(const TaperCircles& c, const DotPoint& from, double angleZ,
                           double angleY) {
  const SegmentTurns turns(angleZ, angleY);
  return {placeOnSegment(c.baseAlong, c.baseRadius, from, turns),
          placeOnSegment(c.apexAlong, c.apexRadius, from, turns)};
}

ConeEnds taperEnds(const Taper& t, const DotPoint& from, double angleZ, double angleY) {
  return placeTaperCircles(taperCircles(t), from, angleZ, angleY);
}

ConeEnds taperEnds(const Taper& t, const Segment& s) {
  return taperEnds(t, s.from, s.angleZ, s.angleY);
}

}  // namespace huva
