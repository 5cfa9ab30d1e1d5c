/*
 * Pins down what prepareSegment returns for two dots: sign codes, lengths and two angles in
 * degrees. A table covers sample directions; later tests demand exact right angles, watch the sign
 * of zero and let tiny squares underflow.
 */
#include "geometry/segment.h"

#include <cmath>

#include <gtest/gtest.h>

namespace huva {
namespace {

// The expected signs are codes, not -1, 0 and 1: in the table a dy of -3 has sdy 2, a positive
// delta has 1 and a zero one 0.
struct AngleCase {
  DotPoint cur, next;
  int sdx, sdy, sdz;
  double xzLength, length, angleZ, angleY;
};

// The worked examples: the angles hold up to the last bits.
const AngleCase ANGLE_CASES[] = {
    {{0, 0, 0}, {1, 1, 0}, 1, 1, 0, 1, std::sqrt(2.0), 45, 0},
    {{0, 0, 0}, {0, 0, 2}, 0, 0, 1, 2, 2, 0, -90},
    {{0, 0, 0}, {0, -3, 0}, 0, 2, 0, 0, 3, -90, 0},
    {{0, 0, 0}, {0, 1, 1}, 0, 1, 1, 1, std::sqrt(2.0), 45, -90},
    {{0, 0, 0}, {-1, 0, 1}, 2, 0, 1, std::sqrt(2.0), std::sqrt(2.0), 0, -135},
    {{0, 0, 0}, {-1, 0, 0}, 2, 0, 0, 1, 1, 0, -180},
    {{2, 2, 2}, {2, 2, 2}, 0, 0, 0, 0, 0, 0, 0},
};

TEST(SegmentTest, WorkedExamples) {
  for (const AngleCase& c : ANGLE_CASES) {
    Segment s = prepareSegment(c.cur, c.next);
    EXPECT_EQ(c.sdx, s.deltaSign[0]);
    EXPECT_EQ(c.sdy, s.deltaSign[1]);
    EXPECT_EQ(c.sdz, s.deltaSign[2]);
    EXPECT_DOUBLE_EQ(c.xzLength, s.xzLength);
    EXPECT_DOUBLE_EQ(c.length, s.length);
    EXPECT_NEAR(c.angleZ, s.angleZ, 1e-12);
    EXPECT_NEAR(c.angleY, s.angleY, 1e-12);
  }
}

TEST(SegmentTest, RightAnglesAndZerosAreExact) {
  EXPECT_EQ(90.0, prepareSegment({1, 1, 1}, {1, 5, 1}).angleZ);
  EXPECT_EQ(-90.0, prepareSegment({1, 1, 1}, {1, -5, 1}).angleZ);
  EXPECT_EQ(0.0, prepareSegment({1, 1, 1}, {1, -5, 1}).angleY);
  Segment alongX = prepareSegment({0, 0, 0}, {3, 0, 0});
  // EXPECT_EQ(0.0, ...) would accept -0.0 as well, so the sign bit is tested by itself.
  EXPECT_FALSE(std::signbit(alongX.angleY)) << "a segment along +x never gets -0";
  EXPECT_EQ(0.0, alongX.angleZ);
}

TEST(SegmentTest, AlongNegativeXTheSignOfZeroDzPicksTheHalfTurn) {
  double viaPositiveZero = prepareSegment({0, 0, 0}, {-1, 0, 0}).angleY;
  double viaNegativeZero = prepareSegment({0, 0, 0}, {-1, 0, -0.0}).angleY;
  EXPECT_LT(viaPositiveZero, -180.0);  // pi times the constant overshoots a little
  EXPECT_NEAR(-180.0, viaPositiveZero, 1e-12);
  EXPECT_NEAR(180.0, viaNegativeZero, 1e-12);
  // -0.0 compares equal to 0, so the sign code stays zero although the angle follows the sign bit.
  EXPECT_EQ(SIGN_ZERO, prepareSegment({0, 0, 0}, {-1, 0, -0.0}).deltaSign[2]);
}

TEST(SegmentTest, VanishingHorizontalPartCountsAsVertical) {
  // dx and dz so small that their squares round to zero.
  Segment up = prepareSegment({0, 0, 0}, {1e-170, 2, 1e-170});
  // 1e-170 squared is 1e-340, below the smallest double, so the sum under the root is exactly 0.
  EXPECT_EQ(0.0, up.xzLength);
  EXPECT_EQ(90.0, up.angleZ);
  Segment down = prepareSegment({0, 0, 0}, {1e-170, -2, 0});
  EXPECT_EQ(-90.0, down.angleZ);
}

TEST(SegmentTest, DegreesToRadiansIsPiOver180) {
  EXPECT_DOUBLE_EQ(M_PI / 180.0, degreesToRadians());
}

}  // namespace
}  // namespace huva
