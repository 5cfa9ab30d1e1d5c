#pragma once

#include "numeric/dot_point.h"

namespace huva {

// Sign class of a coordinate difference: 0 for zero (negative zero too),
// 1 for positive, 2 for negative.
enum SignClass : int { SIGN_ZERO = 0, SIGN_POSITIVE = 1, SIGN_NEGATIVE = 2 };

// The geometry of the segment from `from` to `to`. A template lying from the
// origin to (length, 0, 0), rotated about z by `angleZ`, then about y by
// `angleY` (degrees, POV-Ray's senses) and moved to `from`, lies on the segment.
struct Segment {
  DotPoint from;
  DotPoint to;
  double delta[3] = {0, 0, 0};
  double absDelta[3] = {0, 0, 0};
  int deltaSign[3] = {0, 0, 0};
  double xzLength = 0.0;
  double length = 0.0;
  double angleZ = 0.0;
  double angleY = 0.0;
};

inline constexpr double DEGREES_PER_RADIAN = 57.2957795130824;

// Fills the differences, their absolute values and sign classes, and xzLength.
void computeSegment(Segment& segment);
double vectorLength(double a, double b, double c);
// Elevation above the x-z plane, degrees.
double computeAngleZ(double dy, double xzLength, int sdx, int sdy, int sdz);
// Heading in the x-z plane, degrees.
double computeAngleY(double dx, double dz, int sdx, int sdz);

// All of the above, in that order, for the pair `from` -> `to`.
Segment prepareSegment(const DotPoint& from, const DotPoint& to);

// The degrees-to-radians factor, pi / 180, computed as atan(1) / 45.
double degreesToRadians();

}  // namespace huva
