/*
 * Compares the shapes of two models by flat pictures. viewAround fits an orthographic view to a
 * box, silhouetteScene writes that view as a POV-Ray scene in white on black, and
 * compareSilhouettes counts where two such pictures cover or disagree. The front and top views
 * share one centre and distance but have their own widths.
 */
#include "silhouette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace huva::testing {
namespace {

std::string vector(double x, double y, double z) {
  char text[200];
  std::snprintf(text, sizeof text, "<%.9g, %.9g, %.9g>", x, y, z);
  return text;
}

bool covered(const Picture& picture, std::size_t pixel) {
  // Where char is signed, white (255) would read as -1 without the cast and count as uncovered.
  return static_cast<unsigned char>(picture.rgb[3 * pixel]) > 127;
}

}  // namespace

// Example: a box of 4 x 2 x 2 at 320 x 240. The aspect is 4/3, so a height of 2 needs a width of
// 2.67; the extent 4 is larger, and the margin of 1.1 makes both widths 4.4.
View viewAround(const Box& box) {
  View view;
  const double aspect = static_cast<double>(SILHOUETTE_WIDTH) / SILHOUETTE_HEIGHT;
  double reach = 0.0, extent[3];
  for (int axis = 0; axis < 3; ++axis) {
    view.centre[axis] = (box.min[axis] + box.max[axis]) / 2.0;
    extent[axis] = box.max[axis] - box.min[axis];
    reach += extent[axis] * extent[axis] / 4.0;
  }
  // x runs across both pictures, y up the front one and z up the other.
  view.width[0] = 1.1 * std::max(extent[0], extent[1] * aspect);
  view.width[1] = 1.1 * std::max(extent[0], extent[2] * aspect);
  // reach sums the squared half extents, so this is the box's whole diagonal plus 1: the camera
  // stays outside the box, even one of no size.
  view.distance = 2.0 * std::sqrt(reach) + 1.0;
  return view;
}

const char* sideName(Side side) { return side == Side::FRONT ? "front" : "top"; }

std::string silhouetteScene(const View& view, Side side, const std::string& include) {
  const double* c = view.centre;
  const double d = view.distance, w = view.widthFrom(side);
  const double h = w * SILHOUETTE_HEIGHT / SILHOUETTE_WIDTH;
  // POV-Ray's camera: right and up span the picture, direction points into
  // it. From the front: x right, y up, looking along +z. From above: x
  // right, z up, looking down along -y.
  const bool front = side == Side::FRONT;
  std::string scene = "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n";
  scene += "camera { orthographic\n  location " +
           (front ? vector(c[0], c[1], c[2] - d) : vector(c[0], c[1] + d, c[2])) +
           "\n  direction " + (front ? vector(0, 0, 1) : vector(0, -1, 0)) + "\n  right " +
           vector(w, 0, 0) + "\n  up " + (front ? vector(0, h, 0) : vector(0, 0, h)) + "\n}\n";
  scene += "background { color rgb 0 }\n";
  scene +=
      "#declare YourTexture = texture { pigment { color rgb 1 }"
      " finish { ambient 0 diffuse 0 emission 1 } }\n"
      "#declare transx1 = 0;\n#declare transy1 = 0;\n#declare transz1 = 0;\n"
      "#declare transx2 = 0;\n#declare transy2 = 0;\n#declare transz2 = 0;\n"
      "#declare scalex1 = 1;\n#declare scaley1 = 1;\n#declare scalez1 = 1;\n";
  scene += "#include \"" + include + "\"\nobject { YourThing }\n";
  return scene;
}

Picture mirrored(const Picture& picture) {
  Picture result = picture;
  for (int row = 0; row < picture.height; ++row) {
    for (int column = 0; column < picture.width; ++column) {
      const std::size_t from = 3 * (static_cast<std::size_t>(row) * picture.width + column);
      const std::size_t to =
          3 * (static_cast<std::size_t>(row) * picture.width + (picture.width - 1 - column));
      // Reads from the unchanged source, so no pixel is overwritten before it is copied. In a row
      // of 320, column 0 lands in column 319.
      result.rgb.replace(to, 3, picture.rgb, from, 3);
    }
  }
  return result;
}

Overlap compareSilhouettes(const Picture& a, const Picture& b) {
  Overlap overlap;
  // Pictures of different sizes are compared only over the smaller number of pixels.
  const std::size_t pixels = std::min(a.rgb.size(), b.rgb.size()) / 3;
  for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
    const bool inA = covered(a, pixel), inB = covered(b, pixel);
    overlap.coveredByA += inA;
    overlap.coveredByB += inB;
    overlap.coveredByEither += inA || inB;
    overlap.differing += inA != inB;
  }
  return overlap;
}

}  // namespace huva::testing
