/*
 * Writes a scene in POV-Ray's legacy syntax as one declared object built of nested groups. The
 * braces are spread over the calls: opening the model also opens its first strand, later strands
 * open their own group, and each strand must be closed before the next opens or the model closes.
 * Whether an outer composite surrounds the strands is settled when the model opens and remembered
 * for its closing.
 */
#include "connectors/bounds.h"
#include "connectors/cylindrical_connector.h"
#include "connectors/pretexture.h"
#include "connectors/tapered_connector.h"
#include "numeric/number_writers.h"
#include "scene/dot_sphere.h"
#include "scene/preamble.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

// POV-Ray's legacy form: a declared composite per strand, quadric templates
// and a bounding sphere per group.
class PovrayWriter final : public SceneWriter {
 public:
  PovrayWriter(const SceneSettings& settings, OutputStream& out) : s_(settings), out_(out) {}

  void writePreamble() override {
    writeHeader(out_, Dialect::POVRAY);
    if (!s_.noDeclarations) writeDeclarations(out_, Dialect::POVRAY);
  }

  void openModel(const ModelOutline& outline) override {
    hasStrands_ = outline.hasStrands;
    out_.write("#declare ");
    out_.write(s_.objectName);
    out_.write(" =");
    out_.write(hasStrands_ ? " composite {\n" : "\n");
    // Without strands this group is itself the declared object; with them it is the first one
    // inside the outer composite.
    openGroup();
  }

  void openStrand(bool separated) override {
    if (separated) out_.write("\n");
    openGroup();
  }

  void closeStrand(const Extents& box) override {
    // The inner union must close before the transforms, texture and bounds, so that these belong
    // to the object around it.
    if (s_.spheresOnly) {
      // Under /p the strand's spheres stand in one union with one texture.
      writeIndent6(out_);
      out_.write("}\n");
      if (s_.pretextureTransforms) writePretextureTransforms(out_, INDENT_6);
      out_.write("      texture { YourTexture }\n");
    }
    writeBounds(out_, boundsStyle(true), box, s_.fudgePercent);
    out_.write("   }\n\n");
  }

  void closeModel(const Extents& box) override {
    // No outer composite was opened, and closeStrand has already closed the only group.
    if (!hasStrands_) return;
    writeBounds(out_, boundsStyle(false), box, s_.fudgePercent);
    out_.write("}\n");
  }

  void writeDot(const DotPoint& dot) override {
    writePovDotSphere(out_, dot,
                      {s_.precision, s_.optimizedSpheres, s_.spheresOnly, s_.pretextureTransforms});
  }

  void writeCylinder(const Segment& segment) override {
    writePovCylinder(out_, segment, s_.precision, s_.pretextureTransforms);
  }

  void writeTaper(const Segment& segment, const Taper& taper) override {
    writePovTaperedConnector(out_, segment, taper, s_.precision, s_.pretextureTransforms);
  }

 private:
  void openGroup() {
    out_.write(s_.spheresOnly ? "   object {\n      union {\n" : "   composite {\n");
  }

  BoundsStyle boundsStyle(bool nested) const {
    return {nested, s_.optimizedSpheres, s_.pretextureTransforms, s_.boundingSummary,
            s_.precision};
  }

  // Held by reference, so the settings must outlive the writer.
  const SceneSettings& s_;
  OutputStream& out_;
  bool hasStrands_ = false;
};

}  // namespace

std::unique_ptr<SceneWriter> makePovrayWriter(const SceneSettings& settings, OutputStream& out) {
  return std::make_unique<PovrayWriter>(settings, out);
}

}  // namespace huva
