// Polyray: one object line per sphere or cone with the declared texture and
// transform, no model frame.
#include <string_view>

#include "forms/header_box.h"
#include "forms/house_style.h"
#include "geometry/cone_ends.h"
#include "geometry/taper.h"
#include "output/number_writers.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

// The declarations, the house colour written between their two parts.
constexpr std::string_view DECLARATIONS_OPENING =
    "define YourTexture\n"
    "   texture {\n"
    "      surface {\n"
    "         color ";
constexpr std::string_view DECLARATIONS_REST =
    "\n"
    "         ambient   0.0\n"
    "         diffuse   0.6\n"
    "         specular  1.0\n"
    "         microfacet Phong 3\n"
    "      }\n"
    "   }\n\n"
    "define YourTransform\n"
    "   transform { translate <0, 0, 0> }\n\n";

class PolyrayWriter final : public SceneWriter {
 public:
  PolyrayWriter(const SceneSettings& settings, OutputStream& out)
      : precision_(settings.precision), declarations_(!settings.noDeclarations), out_(out) {}

  void writePreamble() override {
    writeSlashBox(out_, "Polyray data", 83,
                  {"//   If you are using a version of PolyRay prior to 1.4, you will need to",
                   "//   delete these comment lines and remove all references to YourTranform."});
    if (declarations_) {
      out_.write(DECLARATIONS_OPENING);
      writeCommaVector(out_, 6, HOUSE_COLOUR[0], HOUSE_COLOUR[1], HOUSE_COLOUR[2]);
      out_.write(DECLARATIONS_REST);
    }
  }

  void writeDot(const DotPoint& dot) override {
    out_.write("object { sphere ");
    writeBracketVector(out_, precision_, dot.x, dot.y, dot.z);
    out_.write(", ");
    writeWideScalar(out_, precision_, dot.radius);
    out_.write(" YourTexture YourTransform }\n");
  }

  void writeCylinder(const Segment& segment) override { writeCone(cylinderEnds(segment)); }

  void writeTaper(const Segment& segment, const Taper& taper) override {
    writeCone(taperEnds(taper, segment));
  }

 private:
  // "object { cone <...>, r, <...>, r YourTexture YourTransform  }".
  void writeCone(const ConeEnds& ends) {
    out_.write("object { cone ");
    writeBracketVector(out_, precision_, ends.base.x, ends.base.y, ends.base.z);
    out_.write(", ");
    writeWideScalar(out_, precision_, ends.base.radius);
    out_.write(", ");
    writeBracketVector(out_, precision_, ends.apex.x, ends.apex.y, ends.apex.z);
    out_.write(", ");
    writeWideScalar(out_, precision_, ends.apex.radius);
    out_.write(" YourTexture YourTransform  }\n");
  }

  int precision_;
  bool declarations_;
  OutputStream& out_;
};

}  // namespace

std::unique_ptr<SceneWriter> makePolyrayWriter(const SceneSettings& settings, OutputStream& out) {
  return std::make_unique<PolyrayWriter>(settings, out);
}

}  // namespace huva
