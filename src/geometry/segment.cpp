/*
 * Turns a pair of dots into the offsets, length and two rotation angles that lay an x-axis
 * template along the segment between them. computeSegment() fills the differences and sign classes
 * first, because the length and both angle functions read them.
 */
#include "geometry/segment.h"

#include <cmath>

namespace huva {
namespace {

int signClass(double value) {
  if (value < 0.0) return SIGN_NEGATIVE;
  if (value == 0.0) return SIGN_ZERO;
  // NaN fails both comparisons, so it lands here as positive.
  return SIGN_POSITIVE;
}

}  // namespace

void computeSegment(Segment& s) {
  s.delta[0] = s.to.x - s.from.x;
  s.delta[1] = s.to.y - s.from.y;
  s.delta[2] = s.to.z - s.from.z;
  for (int i = 0; i < 3; ++i) s.absDelta[i] = std::fabs(s.delta[i]);
  s.xzLength = std::sqrt(s.absDelta[0] * s.absDelta[0] + s.absDelta[2] * s.absDelta[2]);
  for (int i = 0; i < 3; ++i) s.deltaSign[i] = signClass(s.delta[i]);
}

double vectorLength(double a, double b, double c) { return std::sqrt(a * a + b * b + c * c); }

double computeAngleZ(double dy, double xzLength, int sdx, int sdy, int sdz) {
  // Level and vertical segments return exact constants, skipping atan2 and its rounding.
  if (sdy == SIGN_ZERO && sdx != SIGN_ZERO) return 0.0;
  if (sdx == SIGN_ZERO && sdz == SIGN_ZERO) {
    if (sdy == SIGN_NEGATIVE) return -90.0;
    if (sdy == SIGN_POSITIVE) return 90.0;
    return 0.0;
  }
  if (sdx == SIGN_ZERO && sdy == SIGN_ZERO) return 0.0;
  // dx or dz is so small that their squares vanish: the segment is vertical.
  if (xzLength == 0.0) return dy > 0.0 ? 90.0 : -90.0;
  return std::atan2(dy, xzLength) * DEGREES_PER_RADIAN;
}

double computeAngleY(double dx, double dz, int sdx, int sdz) {
  // Through atan2, a dz of +0.0 would come out as -0.0.
  if (sdx == SIGN_POSITIVE && sdz == SIGN_ZERO) return 0.0;
  if (sdx == SIGN_ZERO) {
    if (sdz == SIGN_NEGATIVE) return 90.0;
    if (sdz == SIGN_POSITIVE) return -90.0;
    return 0.0;
  }
  // Negated because a positive turn about y carries +x towards -z: dx = 1, dz = 1 gives -45.
  return std::atan2(dz, dx) * -DEGREES_PER_RADIAN;
}

Segment prepareSegment(const DotPoint& from, const DotPoint& to) {
  Segment s;
  s.from = from;
  s.to = to;
  computeSegment(s);
  s.length = vectorLength(s.absDelta[0], s.absDelta[1], s.absDelta[2]);
  s.angleZ = computeAngleZ(s.delta[1], s.xzLength, s.deltaSign[0], s.deltaSign[1], s.deltaSign[2]);
  s.angleY = computeAngleY(s.delta[0], s.delta[2], s.deltaSign[0], s.deltaSign[2]);
  return s;
}

double degreesToRadians() { return std::atan(1.0) / 45.0; }

}  // namespace huva
