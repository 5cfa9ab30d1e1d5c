/*
 * Checks the cone laid between two dots so that it touches both spheres, first as the numbers of
 * computeTaper and then as text in three scene formats. For the text, taperIn measures the pair
 * with prepareSegment, gives the radii and length to computeTaper and hands both results to the
 * writer of a FormCapture, whose output is compared character by character. The same pairs go
 * through povForm and coneLines, so the clipped, moved quadric and the plain end points must
 * describe one body.
 */
#include "geometry/taper.h"

#include <cmath>

#include <gtest/gtest.h>

#include "forms/form_capture.h"
#include "geometry/cone_ends.h"
#include "geometry/segment.h"

namespace huva {
namespace {

// The taper of the pair as the form `form` writes it.
std::string taperIn(std::string_view form, const DotPoint& cur, const DotPoint& next, int precision,
                    bool pretexture = false) {
  Segment s = prepareSegment(cur, next);
  std::optional<Taper> taper = computeTaper(cur.radius, next.radius, s.length);
  // An EXPECT, because the ASSERT macros need a function returning void; the check of `taper`
  // below then keeps an empty result from being dereferenced.
  EXPECT_TRUE(taper.has_value());
  SceneSettings settings;
  settings.precision = precision;
  settings.pretextureTransforms = pretexture;
  FormCapture c(form, settings);
  if (taper) c.writer->writeTaper(s, *taper);
  return c.text();
}

std::string povForm(const DotPoint& cur, const DotPoint& next, int precision, bool pretexture) {
  return taperIn("povray", cur, next, precision, pretexture);
}

// Vivid's cone statement, then Polyray's cone object.
std::string coneLines(const DotPoint& cur, const DotPoint& next, int precision) {
  return taperIn("vivid", cur, next, precision) + taperIn("polyray", cur, next, precision);
}

// The apex lies where the radius shrinks to 0: 10 * 1 / (2 - 1) = 10 past the small centre, 20
// from the big one. The cone touches a sphere in a plane radius * radius / apex distance from its
// centre, 4 / 20 = 0.2 and 1 / 10 = 0.1, which leaves 10 - 0.2 + 0.1 = 9.9 between the planes. The
// stretch is that length over the difference of the end radii, 9.9 / 0.995 = 9.95.
TEST(TaperTest, QuantitiesOfTheWorkedExample) {
  Taper t = *computeTaper(2, 1, 10);
  EXPECT_TRUE(t.curIsBig);
  EXPECT_DOUBLE_EQ(10, t.smallToApex);
  EXPECT_DOUBLE_EQ(20, t.bigToApex);
  EXPECT_DOUBLE_EQ(0.2, t.bigPlane);
  EXPECT_DOUBLE_EQ(0.1, t.smallPlane);
  EXPECT_DOUBLE_EQ(9.9, t.length);
  EXPECT_DOUBLE_EQ(std::sqrt(3.96), t.bigEndRadius);
  EXPECT_DOUBLE_EQ(std::sqrt(0.99), t.smallEndRadius);
  EXPECT_DOUBLE_EQ(10 * std::sqrt(0.99), t.stretch);
}

TEST(TaperTest, BigDotFirstAlongX) {
  EXPECT_EQ(
      "      object {\n"
      "         quadric { Connector_2 }\n"
      "         clipped_by {\n"
      "            plane { < 1.00  0.00  0.00>  1.99 }\n"
      "            plane { < 1.00  0.00  0.00>  0.99 inverse }\n"
      "         }\n"
      "         translate <-1.99  0.00  0.00>\n"
      "         scale     < 9.95  1.00  1.00>\n"
      "         translate <-0.20  0.00  0.00>\n"
      "         rotate    < 0.00  180.00  0.00>\n"
      "         texture { YourTexture }\n"
      "      }\n",
      povForm({0, 0, 0, 2}, {10, 0, 0, 1}, 2, false));
  EXPECT_EQ(
      "cone = { base =       0.20       0.00       0.00; base_radius =       1.99;"
      " apex =      10.10       0.00       0.00; apex_radius =       0.99; }\n"
      "object { cone <      0.20,       0.00,       0.00>,       1.99,"
      " <     10.10,       0.00,       0.00>,       0.99 YourTexture YourTransform  }\n",
      coneLines({0, 0, 0, 2}, {10, 0, 0, 1}, 2));
}

TEST(TaperTest, BigDotLastAlongX) {
  EXPECT_EQ(
      "      object {\n"
      "         quadric { Connector_2 }\n"
      "         clipped_by {\n"
      "            plane { < 1.00  0.00  0.00>  1.99 }\n"
      "            plane { < 1.00  0.00  0.00>  0.99 inverse }\n"
      "         }\n"
      "         translate <-0.99  0.00  0.00>\n"
      "         scale     < 9.95  1.00  1.00>\n"
      "         translate <-0.10  0.00  0.00>\n"
      "         texture { YourTexture }\n"
      "      }\n",
      povForm({0, 0, 0, 1}, {10, 0, 0, 2}, 2, false));
  EXPECT_EQ(
      "cone = { base =      -0.10       0.00       0.00; base_radius =       0.99;"
      " apex =       9.80       0.00       0.00; apex_radius =       1.99; }\n"
      "object { cone <     -0.10,       0.00,       0.00>,       0.99,"
      " <      9.80,       0.00,       0.00>,       1.99 YourTexture YourTransform  }\n",
      coneLines({0, 0, 0, 1}, {10, 0, 0, 2}, 2));
}

// The step (3, 4, -5) is 7.07 long, hence the turns asin(4 / 7.07) = 34.45 about z and atan2(5, 3)
// = 59.04 about y, both written before the move to the first dot.
TEST(TaperTest, SlantedSegmentAwayFromTheOrigin) {
  EXPECT_EQ(
      "      object {\n"
      "         quadric { Connector_2 }\n"
      "         clipped_by {\n"
      "            plane { < 1.00  0.00  0.00>  1.48 }\n"
      "            plane { < 1.00  0.00  0.00>  0.49 inverse }\n"
      "         }\n"
      "         translate <-1.48  0.00  0.00>\n"
      "         scale     < 7.00  1.00  1.00>\n"
      "         translate <-0.21  0.00  0.00>\n"
      "         rotate    < 0.00  180.00  0.00>\n"
      "         rotate    < 0.00  0.00  34.45>\n"
      "         rotate    < 0.00  59.04  0.00>\n"
      "         translate < 1.00  2.00  3.00>\n"
      "         translate < transx1 transy1 transz1 >\n"
      "         scale     < scalex1 scaley1 scalez1 >\n"
      "         translate < transx2 transy2 transz2 >\n"
      "         texture { YourTexture }\n"
      "      }\n",
      povForm({1, 2, 3, 1.5}, {4, 6, -2, 0.5}, 2, true));
  // Vivid's line has y and z exchanged against Polyray's: the base (1.09, 2.12, 2.85) appears
  // there as 1.09 2.85 2.12.
  EXPECT_EQ(
      "cone = { base =       1.09       2.85       2.12; base_radius =       1.48;"
      " apex =       4.03      -2.05       6.04; apex_radius =       0.49; }\n"
      "object { cone <      1.09,       2.12,       2.85>,       1.48,"
      " <      4.03,       6.04,      -2.05>,       0.49 YourTexture YourTransform  }\n",
      coneLines({1, 2, 3, 1.5}, {4, 6, -2, 0.5}, 2));
}

TEST(TaperTest, NoConnectorWhereNoneWouldShow) {
  struct Case {
    double curRadius, nextRadius, length;
  } cases[] = {
      {1, -0.5, 10},           // a negative radius
      {3, 1, 2},               // the small sphere touches the big one from inside
      {3, 1, 1.5},             // the small sphere lies inside the big one
      {1, 2, 0},               // both at one place
      {1e-200, 1e140, 1e149},  // the apex distance underflows: 0 / 0
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(computeTaper(c.curRadius, c.nextRadius, c.length).has_value())
        << c.curRadius << " " << c.nextRadius << " " << c.length;
  }
}

// With radius 0 the apex is the point itself, so radius * radius / apex distance would be 0 / 0 at
// the small end; exactly 0 is expected instead. The length is 4 - 1 + 0 = 3.
TEST(TaperTest, PointDotGivesTheConeEndingInThePoint) {
  Taper t = *computeTaper(0, 2, 4);
  EXPECT_EQ(0.0, t.smallPlane);
  EXPECT_EQ(0.0, t.smallEndRadius);
  EXPECT_DOUBLE_EQ(1.0, t.bigPlane);  // 2 * 2 / 4
  EXPECT_DOUBLE_EQ(3.0, t.length);
  EXPECT_DOUBLE_EQ(std::sqrt(3.0), t.bigEndRadius);
  EXPECT_TRUE(std::isfinite(t.stretch));
  EXPECT_FALSE(computeTaper(0, 2, 2).has_value()) << "the point lies on the big sphere";
}

}  // namespace
}  // namespace huva
