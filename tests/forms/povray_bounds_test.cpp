/*
 * Checks the bounded_by text that the legacy form writes when a strand or a whole model is closed.
 * Each test hands a style, a box and a fudge percentage to one helper, which drives a captured
 * writer and cuts away everything but the bounds. The expected sphere is centred on the box and
 * reaches its corners, widened by the fudge percentage. The tests vary its shape (sphere or scaled
 * Dot quadric), its indentation, the transform lines and the summary.
 */
#include <gtest/gtest.h>

#include "forms/form_capture.h"

namespace huva {
namespace {

// The values go maximum before minimum for x, y and z in turn. The centre is (1, 1, 0) and the
// half sizes are 2, 1 and 1, so the corners lie sqrt(6) = 2.449 away; with 10 percent of fudge
// that is 2.694, written 2.69.
const Extents EXAMPLE_BOX{3, -1, 2, 0, 1, -1};

// The tests fill this by position, so a change in the order of the fields changes what each of
// them asks for.
struct BoundsStyle {
  bool nested;  // an inner group's bounds rather than the model's
  bool optimizedSpheres, pretextureTransforms, boundingSummary;
  int precision;
};

// The legacy form's bounds of a strand (nested) or of the model with strands.
std::string bounds(const BoundsStyle& style, const Extents& box, double fudge) {
  SceneSettings s;
  s.optimizedSpheres = style.optimizedSpheres;
  s.pretextureTransforms = style.pretextureTransforms;
  s.boundingSummary = style.boundingSummary;
  s.precision = style.precision;
  s.fudgePercent = fudge;
  FormCapture c("povray", s);
  c.writer->openModel({true, 2});
  // The length after opening marks where the closing text starts, so the preamble of the model
  // stays out of the comparison.
  const std::size_t opened = c.text().size();
  std::string text;
  if (style.nested) {
    c.writer->closeStrand(box);
    text = c.text().substr(opened);
    // Closing a strand also ends its group, with a blank line after it. That ending is checked
    // here and then cut off, so that the expected texts hold nothing but the bounds.
    const std::string groupEnd = "   }\n\n";
    EXPECT_EQ(groupEnd, text.substr(text.size() - groupEnd.size()));
    text.resize(text.size() - groupEnd.size());
  } else {
    c.writer->closeModel(box);
    text = c.text().substr(opened);
    EXPECT_EQ("}\n", text.substr(text.size() - 2));
    text.resize(text.size() - 2);
  }
  return text;
}

TEST(BoundsTest, SphereFormNested) {
  EXPECT_EQ(
      "      bounded_by {\n"
      "         sphere { < 1.00  1.00  0.00>  2.69 }\n"
      "      }\n",
      bounds({true, true, false, false, 2}, EXAMPLE_BOX, 10));
}

// The model's own bounds stand one indent step further left than a strand's. The transform lines
// go inside the quadric, after its own scale and translate, so they act on the sphere already in
// place.
TEST(BoundsTest, DotFormOuterWithPretextureTransforms) {
  EXPECT_EQ(
      "   bounded_by {\n"
      "      quadric {\n"
      "         Dot\n"
      "         scale < 2.69  2.69  2.69>\n"
      "         translate < 1.00  1.00  0.00>\n"
      "         translate < transx1 transy1 transz1 >\n"
      "         scale     < scalex1 scaley1 scalez1 >\n"
      "         translate < transx2 transy2 transz2 >\n"
      "      }\n"
      "   }\n",
      bounds({false, false, true, false, 2}, EXAMPLE_BOX, 10));
}

// Here the transform lines come after the sphere's closing brace but still inside bounded_by.
// Without fudge and decimals the radius 2.449 is written as 2.
TEST(BoundsTest, SphereFormPretextureLinesFollowTheSphere) {
  EXPECT_EQ(
      "      bounded_by {\n"
      "         sphere { < 1  1  0>  2 }\n"
      "            translate < transx1 transy1 transz1 >\n"
      "            scale     < scalex1 scaley1 scalez1 >\n"
      "            translate < transx2 transy2 transz2 >\n"
      "      }\n",
      bounds({true, true, true, false, 0}, EXAMPLE_BOX, 0));
}

// The fudge widens the radius alone: the maxima and minima in the summary are those of the box as
// given.
TEST(BoundsTest, SummaryShowsTheBoxAndTheCentre) {
  EXPECT_EQ(
      "      bounded_by {\n"
      "         quadric {\n"
      "            Dot\n"
      "            scale < 2.69  2.69  2.69>\n"
      "            translate < 1.00  1.00  0.00>\n"
      "         }\n"
      "      }\n"
      "/*\n"
      "   Fudge factor:  10.00 percent \n"
      "   Maximum x coordinate:  3.00\n"
      "           y coordinate:  2.00\n"
      "           z coordinate:  1.00\n"
      "   Minimum x coordinate: -1.00\n"
      "           y coordinate:  0.00\n"
      "           z coordinate: -1.00\n"
      "   Center  x coordinate:  1.00\n"
      "           y coordinate:  1.00\n"
      "           z coordinate:  0.00\n"
      "*/\n",
      bounds({true, false, false, true, 2}, EXAMPLE_BOX, 10));
}

TEST(BoundsTest, OneDotGroupGetsItsCornerSphere) {
  // radius 1 at (0, 0, 0): the sphere through the box's corners has radius sqrt(3).
  EXPECT_EQ(
      "      bounded_by {\n"
      "         sphere { < 0.000  0.000  0.000>  1.732 }\n"
      "      }\n",
      bounds({true, true, false, false, 3}, Extents{1, -1, 1, -1, 1, -1}, 0));
}

}  // namespace
}  // namespace huva
