// Vivid: one statement per sphere or cone, y and z exchanged, no model frame
// and no declarations.
#include "forms/cone_text.h"
#include "forms/header_box.h"
#include "geometry/cone_ends.h"
#include "geometry/taper.h"
#include "output/number_writers.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

// The objects' texts, each written from an item that holds all it needs, on
// whichever thread the stream chooses (OutputStream::deferText): their fixed
// text, counted generously, and their numbers give their longest texts.
constexpr std::size_t SPHERE_TEXT = 64;
constexpr std::size_t CONE_TEXT = 128;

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
  out.write("sphere = { center = ");
  writeWideVector(out, precision, dot.x, dot.z, dot.y);
  out.write("; radius = ");
  writeWideScalar(out, precision, dot.radius);
  out.write("; }\n");
}

void writeSphere(OutputStream& out, const SphereItem& item) {
  writeSphereText(out, item.precision, item.dot);
}

// "cone = { base = ...; base_radius = ...; apex = ...; apex_radius = ...; }".
[[gnu::always_inline]] inline void writeCone(OutputStream& out, int precision,
                                             const ConeEnds& ends) {
  out.write("cone = { base = ");
  writeWideVector(out, precision, ends.base.x, ends.base.z, ends.base.y);
  out.write("; base_radius = ");
  writeWideScalar(out, precision, ends.base.radius);
  out.write("; apex = ");
  writeWideVector(out, precision, ends.apex.x, ends.apex.z, ends.apex.y);
  out.write("; apex_radius = ");
  writeWideScalar(out, precision, ends.apex.radius);
  out.write("; }\n");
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

class VividWriter final : public SceneWriter {
 public:
  VividWriter(const SceneSettings& settings, OutputStream& out)
      : precision_(settings.precision), out_(out) {}

  void writePreamble() override { writeSlashBox(out_, "Vivid data", 81); }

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
  OutputStream& out_;
};

}  // namespace

std::unique_ptr<SceneWriter> makeVividWriter(const SceneSettings& settings, OutputStream& out) {
  return std::make_unique<VividWriter>(settings, out);
}

}  // namespace huva
