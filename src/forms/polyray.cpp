// Polyray: one object line per sphere or cone with the declared texture and
// transform, no model frame.
#include <string_view>

#include "forms/cone_text.h"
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

// The objects' texts, each written from an item that holds all it needs, on
// whichever thread the stream chooses (OutputStream::deferText): their fixed
// text, counted generously, and their numbers give their longest texts.
constexpr std::size_t SPHERE_TEXT = 80;
constexpr std::size_t CONE_TEXT = 96;

struct SphereItem {
  int precision;
  DotPoint dot;
};

// A connector's cone, its ends found where its text is written.
struct CylinderItem {
  int precision;
  DotPoint from, to;
};

struct TaperItem {
  int precision;
  Taper taper;
  double angleZ, angleY;
  DotPoint from;
};

[[gnu::always_inline]] inline void writeSphereText(OutputStream& out, int precision,
                                                   const DotPoint& dot) {
  out.write("object { sphere ");
  writeBracketVector(out, precision, dot.x, dot.y, dot.z);
  out.write(", ");
  writeWideScalar(out, precision, dot.radius);
  out.write(" YourTexture YourTransform }\n");
}

void writeSphere(OutputStream& out, const SphereItem& item) {
  writeSphereText(out, item.precision, item.dot);
}

// "object { cone <...>, r, <...>, r YourTexture YourTransform  }".
[[gnu::always_inline]] inline void writeCone(OutputStream& out, int precision,
                                             const ConeEnds& ends) {
  out.write("object { cone ");
  writeBracketVector(out, precision, ends.base.x, ends.base.y, ends.base.z);
  out.write(", ");
  writeWideScalar(out, precision, ends.base.radius);
  out.write(", ");
  writeBracketVector(out, precision, ends.apex.x, ends.apex.y, ends.apex.z);
  out.write(", ");
  writeWideScalar(out, precision, ends.apex.radius);
  out.write(" YourTexture YourTransform  }\n");
}

void writeCylinderCone(OutputStream& out, const CylinderItem& item) {
  writeCone(out, item.precision, {item.from, item.to});
}

void writeTaperCone(OutputStream& out, const TaperItem& item) {
  Segment segment;
  segment.from = item.from;
  segment.angleZ = item.angleZ;
  segment.angleY = item.angleY;
  writeCone(out, item.precision, taperEnds(item.taper, segment));
}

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

  // Each object is written at once on a stream without workers, which
  // saves telling its longest text.
  void writeDot(const DotPoint& dot) override {
    if (!out_.threaded()) return writeSphereText(out_, precision_, dot);
    const std::size_t numbers = numberTextMax(precision_, {dot.x, dot.y, dot.z, dot.radius});
    out_.deferText(&writeSphere, SphereItem{precision_, dot}, SPHERE_TEXT + 4 * numbers);
  }

  void writeCylinder(const Segment& s) override {
    if (!out_.threaded()) return writeCone(out_, precision_, {s.from, s.to});
    const std::size_t numbers =
        numberTextMax(precision_, {s.from.x, s.from.y, s.from.z, s.from.radius, s.to.x, s.to.y,
                                   s.to.z, s.to.radius});
    out_.deferText(&writeCylinderCone, CylinderItem{precision_, s.from, s.to},
                   CONE_TEXT + 8 * numbers);
  }

  void writeTaper(const Segment& s, const Taper& t) override {
    if (!out_.threaded()) return writeCone(out_, precision_, taperEnds(t, s));
    out_.deferText(&writeTaperCone, TaperItem{precision_, t, s.angleZ, s.angleY, s.from},
                   CONE_TEXT + 8 * taperNumberTextMax(precision_, s, t));
  }

 private:
  int precision_;
  bool declarations_;
  OutputStream& out_;
};

}  // namespace

std::unique_ptr<SceneWriter> makePolyrayWriter(const SceneSettings& settings, OutputStream& out) {
  return std::make_unique<PolyrayWriter>(settings, out);
}

}  // namespace huva
