/*
 * Writes a scene in Vivid's syntax, each dot or connector becoming a statement as its call
 * arrives. Nothing is carried from one call to the next, and the frame calls keep their empty
 * defaults, so strands and bounds do not show in the output.
 */
#include "connectors/cylindrical_connector.h"
#include "scene/dot_sphere.h"
#include "scene/preamble.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

// Vivid: one statement per sphere or cone, y and z exchanged, no model frame.
class VividWriter final : public SceneWriter {
 public:
  VividWriter(const SceneSettings& settings, OutputStream& out)
      : precision_(settings.precision), out_(out) {}

  // Vivid has no declarations to write, so noDeclarations is not consulted.
  void writePreamble() override { writeHeader(out_, Dialect::VIVID); }
  void writeDot(const DotPoint& dot) override { writeVividDotSphere(out_, dot, precision_); }
  void writeCylinder(const Segment& segment) override {
    writeVividCone(out_, precision_, cylinderEnds(segment));
  }
  void writeTaper(const Segment& segment, const Taper& taper) override {
    writeVividCone(out_, precision_, taperEnds(taper, segment, degToRad_));
  }

 private:
  int precision_;
  OutputStream& out_;
  double degToRad_ = degreesToRadians();
};

}  // namespace

std::unique_ptr<SceneWriter> makeVividWriter(const SceneSettings& settings, OutputStream& out) {
  return std::make_unique<VividWriter>(settings, out);
}

}  // namespace huva
