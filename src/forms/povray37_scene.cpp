#include "forms/povray37_scene.h"

#include <cmath>

#include "output/number_writers.h"

namespace huva {
namespace {

// A complete scene sets the version and the gamma itself.
constexpr std::string_view SCENE_OPENING =
    "// A complete POV-Ray 3.7 scene: render it as it is, at any size, for example\n"
    "// with \"povray +Iscene.pov +W800 +H600\". The model is declared first, then\n"
    "// placed; the camera, the lights and the background follow it.\n\n"
    "#version 3.7;\n"
    "global_settings { assumed_gamma 1.0 }\n\n";

}  // namespace

std::string_view Povray37Scene::opening() { return SCENE_OPENING; }

void Povray37Scene::takeInConnector(Framing& framing, const ConeEnds& e) {
  const Vector3 axis{e.apex.x - e.base.x, e.apex.y - e.base.y, e.apex.z - e.base.z};
  framing.takeInCircle(e.base, axis);
  framing.takeInCircle(e.apex, axis);
}

// An end circle's centre lies its distance along the segment from the
// segment's start, turned by a cosine and a sine per turn, which keep its
// length; the circle reaches no further than its radius from its centre,
// as computed too (Framing::takeInCircle). The ball about the start that
// holds every distance and radius of the taper, widened by far more than
// the rounding of placing the ends and of projecting them, holds both
// circles as they would be taken in.
bool Povray37Scene::holdsTaper(const Segment& s, const Taper& t) const {
  const DotPoint& from = s.from;
  const double reach = (std::fabs(t.bigPlane) + std::fabs(t.smallPlane) + std::fabs(t.length) +
                        std::fabs(t.bigEndRadius) + std::fabs(t.smallEndRadius)) *
                           (1.0 + 1e-13) +
                       1e-13 * (std::fabs(from.x) + std::fabs(from.y) + std::fabs(from.z));
  return framing_.holdsBall({from.x, from.y, from.z}, reach);
}

void Povray37Scene::writeVector(OutputStream& out, const Vector3& v) const {
  writeCommaVector(out, precision_, v.x, v.y, v.z);
}

// The numbers keep the precision; the box is widened by three units of the
// last decimal, room for their rounding.
void Povray37Scene::writeAround(OutputStream& out, const Extents& box) {
  static_assert(Framing::VIEW.x == -0.5 && Framing::VIEW.y == -0.4 && Framing::VIEW.z == 1.0 &&
                    Framing::FOCAL_LENGTH == 2.0,
                "the camera's text repeats the framing's view and lens");
  // The objects the jobs took in, after the first.
  out.settleTally();
  if (!framing_.empty()) framing_.takeIn(tally_.frame);
  if (framing_.empty()) {
    // Nothing is drawn: the camera looks at the dots' box.
    framing_.takeInSphere({box.minX, box.minY, box.minZ, 0.0});
    framing_.takeInSphere({box.maxX, box.maxY, box.maxZ, 0.0});
  }
  const double unit = std::pow(10.0, -precision_);
  const Framing::Camera c = framing_.camera(3.0 * unit);
  // The location steps back along the unscaled view vector.
  const double perStep =
      1.0 / std::sqrt(Framing::VIEW.x * Framing::VIEW.x + Framing::VIEW.y * Framing::VIEW.y +
                      Framing::VIEW.z * Framing::VIEW.z);
  out.write("// The scene: the model, and a camera that sees all of it at any image size.\n");
  out.write("object { ");
  out.write(objectName_);
  out.write(
      " }\n\ncamera {\n   // Stepped back from the model until all of it fits the image, "
      "whatever\n"
      "   // its width and height.\n   location ");
  writeVector(out, c.lookAt);
  out.write(" - <-0.5, -0.4, 1> * (");
  writePlainNumber(out, precision_, c.nearDepth * perStep + unit);
  out.write(" + max(");
  writePlainNumber(out, precision_, c.widthReach * perStep + unit);
  out.write(" * image_height / image_width, ");
  writePlainNumber(out, precision_, c.heightReach * perStep + unit);
  out.write(
      "))\n   direction 2 * z\n   right x * image_width / image_height\n   up y\n   look_at ");
  writeVector(out, c.lookAt);
  out.write("\n}\n\nlight_source { ");
  writeVector(out, c.keyLight);
  out.write(" color rgb 1 }\nlight_source { ");
  writeVector(out, c.fillLight);
  out.write(" color rgb 0.4 shadowless }\n");
  out.write("background { color rgb <0.85, 0.87, 0.9> }\n\n");
  out.write("// A ground plane under the model:\n// plane { y, ");
  writePlainNumber(out, precision_, c.lowestY);
  out.write(" pigment { color rgb 0.8 } }\n\n");
  out.write(
      "// A transparent background for renders with +UA, in place of the one above:\n"
      "// background { rgbt 1 }\n");
}

}  // namespace huva
