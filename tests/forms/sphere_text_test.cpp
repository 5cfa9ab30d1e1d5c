/*
 * Checks the text written for a single dot in the legacy POV-Ray, Vivid and Polyray forms. Two
 * helpers turn a few settings into a captured writer, write one dot without opening a model, and
 * return all the text. The POV-Ray cases cover the quadric and the sphere primitive, with and
 * without the object around them.
 */
#include <gtest/gtest.h>

#include "forms/form_capture.h"

namespace huva {
namespace {

struct SphereStyle {
  int precision;
  bool optimizedSpheres, spheresOnly, pretextureTransforms;
};

// The legacy form's sphere of one dot.
std::string pov(const DotPoint& dot, const SphereStyle& style) {
  SceneSettings s;
  s.precision = style.precision;
  s.optimizedSpheres = style.optimizedSpheres;
  s.spheresOnly = style.spheresOnly;
  s.pretextureTransforms = style.pretextureTransforms;
  FormCapture c("povray", s);
  c.writer->writeDot(dot);
  return c.text();
}

// The form is picked by its registered name; apart from the precision, the settings keep their
// defaults.
std::string sphereIn(std::string_view form, const DotPoint& dot, int precision) {
  SceneSettings s;
  s.precision = precision;
  FormCapture c(form, s);
  c.writer->writeDot(dot);
  return c.text();
}

// The scale comes before the translate because POV-Ray applies them in order: the other way round,
// the centre (1, 2, 3) would be halved along with the radius.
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

// Lines that would change nothing are left out: no scale for radius 1 and no translate for a
// centre at zero, where -0.0 counts as zero. The transforms stand before the texture, so they do
// not move its pattern.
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
  // With spheresOnly the object and its texture fall away. One coordinate other than zero is
  // enough to bring back the whole translate line.
  EXPECT_EQ(
      "         quadric {\n"
      "            Dot\n"
      "            scale     <-2 -2 -2>\n"
      "            translate < 0  0  5>\n"
      "         }\n",
      pov({0, 0, 5, -2}, {0, false, true, false}));
}

// The sphere primitive has no template to fall back on, so even the unit sphere at the origin is
// written in full.
TEST(DotSphereTest, OptimizedSphereAlwaysWritesCentreAndRadius) {
  EXPECT_EQ("         sphere { < 1.0  2.0  3.0>  0.5 }\n",
            pov({1, 2, 3, 0.5}, {1, true, true, false}));
  EXPECT_EQ(
      "      object {\n"
      "         sphere { < 0  0  0>  1 }\n"
      "         texture { YourTexture }\n"
      "      }\n",
      pov({0, 0, 0, 1}, {0, true, false, false}));
}

TEST(DotSphereTest, VividExchangesYAndZ) {
  // The dot (1, 2, 3) comes out as 1, 3, 2 in Vivid, while Polyray keeps its order.
  EXPECT_EQ("sphere = { center =        1.0        3.0        2.0; radius =        0.5; }\n",
            sphereIn("vivid", {1, 2, 3, 0.5}, 1));
  EXPECT_EQ(
      "object { sphere <       1.0,        2.0,        3.0>,        0.5 YourTexture YourTransform "
      "}\n",
      sphereIn("polyray", {1, 2, 3, 0.5}, 1));
}

}  // namespace
}  // namespace huva
