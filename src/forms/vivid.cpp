// Vivid: one statement per sphere or cone, y and z exchanged, no model frame
// and no declarations.
#include "forms/header_box.h"
#include "geometry/cone_ends.h"
#include "geometry/taper.h"
#include "output/number_writers.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

class VividWriter final : public SceneWriter {
 public:
  VividWriter(const SceneSettings& settings, OutputStream& out)
      : precision_(settings.precision), out_(out) {}

  void writePreamble() override { writeSlashBox(out_, "Vivid data", 81); }

  void writeDot(const DotPoint& dot) override {
    out_.write("sphere = { center = ");
    writeWideVector(out_, precision_, dot.x, dot.z, dot.y);
    out_.write("; radius = ");
    writeWideScalar(out_, precision_, dot.radius);
    out_.write("; }\n");
  }

  void writeCylinder(const Segment& segment) override { writeCone(cylinderEnds(segment)); }

  void writeTaper(const Segment& segment, const Taper& taper) override {
    writeCone(taperEnds(taper, segment));
  }

 private:
  // "cone = { base = ...; base_radius = ...; apex = ...; apex_radius = ...; }".
  void writeCone(const ConeEnds& ends) {
    out_.write("cone = { base = ");
    writeWideVector(out_, precision_, ends.base.x, ends.base.z, ends.base.y);
    out_.write("; base_radius = ");
    writeWideScalar(out_, precision_, ends.base.radius);
    out_.write("; apex = ");
    writeWideVector(out_, precision_, ends.apex.x, ends.apex.z, ends.apex.y);
    out_.write("; apex_radius = ");
    writeWideScalar(out_, precision_, ends.apex.radius);
    out_.write("; }\n");
  }

  int precision_;
  OutputStream& out_;
};

}  // namespace

std::unique_ptr<SceneWriter> makeVividWriter(const SceneSettings& settings, OutputStream& out) {
  return std::make_unique<VividWriter>(settings, out);
}

}  // namespace huva
