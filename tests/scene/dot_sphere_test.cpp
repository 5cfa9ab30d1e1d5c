/*
 * Pins down, character for character, the text written for one dot as a sphere in POV-Ray, Vivid
 * and Polyray syntax, indentation and column padding included. Each case writes to an in-memory
 * stream and compares everything it collected.
 */
#include "scene/dot_sphere.h"

#include <gtest/gtest.h>

namespace huva {
namespace {

// Flushes before reading, so that buffered text is in the contents. As the cases show, the style
// holds the decimals, the bare `sphere` form, omission of the object wrapper and texture, and the
// placeholder transforms, in that order.
std::string pov(const DotPoint& dot, const SphereStyle& style) {
  OutputStream out = OutputStream::inMemory();
  writePovDotSphere(out, dot, style);
  out.flush();
  return out.contents();
}

TEST(DotSphereTest, QuadricInItsOwnObject) {
  EXPECT_EQ(
      "      object {\n"
      "         quadric {\n"
      "            Dot\n"
      "            scale     < 0.5  0.5  0.5>\n"
      "            translate < 1.0  2.0  3.0>\n"
      "         }\n"
      "         texture { YourTexture }\n"
      "      }\n",
      pov({1, 2, 3, 0.5}, {1, false, false, false}));
}

// Radius 1 drops the scale line and a zero centre the translate line; -0.0 counts as zero.
TEST(DotSphereTest, UnitRadiusAtTheOriginIsTheBareTemplate) {
  EXPECT_EQ(
      "      object {\n"
      "         quadric {\n"
      "            Dot\n"
      "         }\n"
      "         translate < transx1 transy1 transz1 >\n"
      "         scale     < scalex1 scaley1 scalez1 >\n"
      "         translate < transx2 transy2 transz2 >\n"
      "         texture { YourTexture }\n"
      "      }\n",
      pov({0, -0.0, 0, 1}, {6, false, false, true}));
  // One nonzero coordinate brings back the whole translate line, and a negative radius keeps its
  // sign in the scale.
  EXPECT_EQ(
      "         quadric {\n"
      "            Dot\n"
      "            scale     <-2 -2 -2>\n"
      "            translate < 0  0  5>\n"
      "         }\n",
      pov({0, 0, 5, -2}, {0, false, true, false}));
}

TEST(DotSphereTest, OptimizedSphereAlwaysWritesCentreAndRadius) {
  EXPECT_EQ("         sphere { < 1.0  2.0  3.0>  0.5 }\n", pov({1, 2, 3, 0.5}, {1, true, true, false}));
  EXPECT_EQ(
      "      object {\n"
      "         sphere { < 0  0  0>  1 }\n"
      "         texture { YourTexture }\n"
      "      }\n",
      pov({0, 0, 0, 1}, {0, true, false, false}));
}

// Centre (1, 2, 3) becomes 1, 3, 2 for Vivid, while Polyray keeps the order.
TEST(DotSphereTest, VividExchangesYAndZ) {
  OutputStream out = OutputStream::inMemory();
  writeVividDotSphere(out, {1, 2, 3, 0.5}, 1);
  writePolyrayDotSphere(out, {1, 2, 3, 0.5}, 1);
  out.flush();
  EXPECT_EQ(
      "sphere = { center =        1.0        3.0        2.0; radius =        0.5; }\n"
      "object { sphere <       1.0,        2.0,        3.0>,        0.5 YourTexture YourTransform }\n",
      out.contents());
}

}  // namespace
}  // namespace huva
