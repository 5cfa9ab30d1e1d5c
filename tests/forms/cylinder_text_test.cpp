/*
 * Each test sends one cylinder through a form's writer and compares the complete text, so spacing
 * and number widths count too. The two end points become a prepared segment, which the writer
 * turns into text held in memory. POV-Ray output places a ready-made Connector_1 by scale, rotate
 * and translate, while Vivid and Polyray state both ends and radii directly.
 */
#include <gtest/gtest.h>

#include "forms/form_capture.h"
#include "geometry/segment.h"

namespace huva {
namespace {

std::string cylinderIn(std::string_view form, const DotPoint& cur, const DotPoint& next,
                       int precision, bool pretexture = false) {
  // The capture copies these settings and makes its writer at once, so they must be filled in
  // first.
  SceneSettings s;
  s.precision = precision;
  s.pretextureTransforms = pretexture;
  FormCapture c(form, s);
  c.writer->writeCylinder(prepareSegment(cur, next));
  return c.text();
}

std::string povCylinder(const DotPoint& cur, const DotPoint& next, int precision, bool pretexture) {
  return cylinderIn("povray", cur, next, precision, pretexture);
}

// Vivid's cone statement, then Polyray's cone object.
std::string coneLines(const DotPoint& cur, const DotPoint& next, int precision) {
  return cylinderIn("vivid", cur, next, precision) + cylinderIn("polyray", cur, next, precision);
}

TEST(CylindricalConnectorTest, WorkedExampleAlongZ) {
  // The length 2 goes on x and the radius 0.5 on y and z; turning -90 about y then points x along
  // z, and the first end gives the translation.
  EXPECT_EQ(
      "      object {\n"
      "         Connector_1\n"
      "         scale     < 2.0  0.5  0.5>\n"
      "         rotate    < 0.0 -90.0  0.0>\n"
      "         translate < 1.0  2.0  3.0>\n"
      "         texture { YourTexture }\n"
      "      }\n",
      povCylinder({1, 2, 3, 0.5}, {1, 2, 5, 0.5}, 1, false));
  // Vivid gets y and z exchanged, so 1 2 3 is written 1 3 2; Polyray keeps the order.
  EXPECT_EQ(
      "cone = { base =        1.0        3.0        2.0; base_radius =        0.5;"
      " apex =        1.0        5.0        2.0; apex_radius =        0.5; }\n"
      "object { cone <       1.0,        2.0,        3.0>,        0.5,"
      " <       1.0,        2.0,        5.0>,        0.5 YourTexture YourTransform  }\n",
      coneLines({1, 2, 3, 0.5}, {1, 2, 5, 0.5}, 1));
}

TEST(CylindricalConnectorTest, LinesThatChangeNothingAreLeftOut) {
  EXPECT_EQ(
      "      object {\n"
      "         Connector_1\n"
      "         translate < transx1 transy1 transz1 >\n"
      "         scale     < scalex1 scaley1 scalez1 >\n"
      "         translate < transx2 transy2 transz2 >\n"
      "         texture { YourTexture }\n"
      "      }\n",
      povCylinder({0, 0, 0, 1}, {1, 0, 0, 1}, 1, true));
  // Coinciding ends still give an object, with length 0 as its x scale and no rotate line.
  EXPECT_EQ(
      "      object {\n"
      "         Connector_1\n"
      "         scale     < 0  1  1>\n"
      "         translate < 2  2  2>\n"
      "         texture { YourTexture }\n"
      "      }\n",
      povCylinder({2, 2, 2, 1}, {2, 2, 2, 1}, 0, false));
  EXPECT_EQ(
      "      object {\n"
      "         Connector_1\n"
      "         scale     < 3.0  1.0  1.0>\n"
      "         rotate    < 0.0  0.0  90.0>\n"
      "         texture { YourTexture }\n"
      "      }\n",
      povCylinder({0, 0, 0, 1}, {0, 3, 0, 1}, 1, false));
}

TEST(CylindricalConnectorTest, ForcedCylinderBetweenDifferentRadii) {
  // Only the first radius, 0.5, reaches the scale line; 0.75 is dropped.
  EXPECT_EQ(
      "      object {\n"
      "         Connector_1\n"
      "         scale     < 1.00  0.50  0.50>\n"
      "         texture { YourTexture }\n"
      "      }\n",
      povCylinder({0, 0, 0, 0.5}, {1, 0, 0, 0.75}, 2, false));
  // The cone statements keep both radii, so the same segment tapers here.
  EXPECT_EQ(
      "cone = { base =       0.00       0.00       0.00; base_radius =       0.50;"
      " apex =       1.00       0.00       0.00; apex_radius =       0.75; }\n"
      "object { cone <      0.00,       0.00,       0.00>,       0.50,"
      " <      1.00,       0.00,       0.00>,       0.75 YourTexture YourTransform  }\n",
      coneLines({0, 0, 0, 0.5}, {1, 0, 0, 0.75}, 2));
}

}  // namespace
}  // namespace huva
