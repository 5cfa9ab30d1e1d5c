/*
 * Writes a scene in Polyray's syntax as independent object lines, each sent to the stream as its
 * call arrives. The frame calls keep their empty defaults from SceneWriter, so strands and bounds
 * leave no trace in the output. Cylinders and tapers share one cone statement and differ only in
 * how their ends are found.
 */
#include "connectors/cylindrical_connector.h"
#include "scene/dot_sphere.h"
#include "scene/preamble.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

// Polyray: one object line per sphere or cone, no model frame.
class PolyrayWriter final : public SceneWriter {
 public:
  // Precision and the declarations flag are copied, but the stream is held by reference and must
  // outlive the writer.
  PolyrayWriter(const SceneSettings& settings, OutputStream& out)
      : precision_(settings.precision), declarations_(!settings.noDeclarations), out_(out) {}

  void writePreamble() override {
    writeHeader(out_, Dialect::POLYRAY);
    if (declarations_) writeDeclarations(out_, Dialect::POLYRAY);
  }
  void writeDot(const DotPoint& dot) override { writePolyrayDotSphere(out_, dot, precision_); }
  void writeCylinder(const Segment& segment) override {
    writePolyrayCone(out_, precision_, cylinderEnds(segment));
  }
  void writeTaper(const Segment& segment, const Taper& taper) override {
    writePolyrayCone(out_, precision_, taperEnds(taper, segment, degToRad_));
  }

 private:
  int precision_;
  bool declarations_;
  OutputStream& out_;
  double degToRad_ = degreesToRadians();
};

}  // namespace

std::unique_ptr<SceneWriter> makePolyrayWriter(const SceneSettings& settings, OutputStream& out) {
  return std::make_unique<PolyrayWriter>(settings, out);
}

}  // namespace huva
