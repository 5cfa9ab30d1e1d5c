// POV-Ray 3.7's form: the legacy form's objects, order, texture placement
// and pre-texture transforms, written with native shapes, unions instead of
// composites, commas in every vector and no manual bounds (3.7 bounds by
// itself). A group that would hold a single object stands without its union.
#include <cstdint>
#include <optional>

#include "forms/header_box.h"
#include "forms/povray_text.h"
#include "geometry/cone_ends.h"
#include "geometry/taper.h"
#include "numeric/number_writers.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

// The texture and the transform variables in POV-Ray 3.7's syntax; the
// templates are not needed, as this form uses the native shapes.
constexpr std::string_view DECLARATIONS =
    "#declare YourTexture =\n"
    "    texture { pigment { color rgb <0.556863, 0.419608, 0.137255> }"
    " finish { ambient 0.0 diffuse 0.6 specular 1.0 roughness 0.001 } }\n\n"
    "#declare transx1 = 0;\n"
    "#declare transy1 = 0;\n"
    "#declare transz1 = 0;\n\n"
    "#declare transx2 = 0;\n"
    "#declare transy2 = 0;\n"
    "#declare transz2 = 0;\n\n"
    "#declare scalex1 = 1;\n"
    "#declare scaley1 = 1;\n"
    "#declare scalez1 = 1;\n\n"
    "/*----------------------------------------------------------------------------*/\n\n";

// Set for the file's own text and given back to the including scene at the
// end, since a #version inside an include file holds for the rest of the scene.
constexpr std::string_view VERSION_OPENING =
    "// POV-Ray 3.7 form: the including scene should start with \"#version 3.7;\"\n"
    "// and set \"global_settings { assumed_gamma 1.0 }\".\n\n"
    "#declare HuvaSavedVersion = version;\n"
    "#version 3.7;\n\n";
constexpr std::string_view VERSION_CLOSING = "#version HuvaSavedVersion;\n";

// The lines after a connector's shape: open ends (the spheres close the
// tube), the pre-texture transforms, the texture and the closing brace.
void writeConnectorEnd(OutputStream& out, bool pretextureTransforms) {
  out.write("         open\n");
  if (pretextureTransforms) writePretextureTransforms(out, INDENT_9, true);
  out.write("         texture { YourTexture }\n");
  out.write("      }\n");
}

// The open cone between the two end circles.
void writeOpenCone(OutputStream& out, int precision, const ConeEnds& ends, bool pretextureTransforms) {
  out.write("      cone {\n");
  writeIndent9(out);
  writeCommaVector(out, precision, ends.base.x, ends.base.y, ends.base.z);
  out.write(", ");
  writePlainNumber(out, precision, ends.base.radius);
  out.write(", ");
  writeCommaVector(out, precision, ends.apex.x, ends.apex.y, ends.apex.z);
  out.write(", ");
  writePlainNumber(out, precision, ends.apex.radius);
  out.write("\n");
  writeConnectorEnd(out, pretextureTransforms);
}

// The open cylinder from base to apex with the base radius.
void writeOpenCylinder(OutputStream& out, int precision, const ConeEnds& ends,
                   bool pretextureTransforms) {
  out.write("      cylinder {\n");
  writeIndent9(out);
  writeCommaVector(out, precision, ends.base.x, ends.base.y, ends.base.z);
  out.write(", ");
  writeCommaVector(out, precision, ends.apex.x, ends.apex.y, ends.apex.z);
  out.write(", ");
  writePlainNumber(out, precision, ends.base.radius);
  out.write("\n");
  writeConnectorEnd(out, pretextureTransforms);
}

// The native sphere of one dot; under /p the bare shape, whose group
// carries the texture.
void writeNativeSphere(OutputStream& out, const DotPoint& dot, int precision, bool spheresOnly,
                 bool pretextureTransforms) {
  auto writeCentreAndRadius = [&] {
    writeCommaVector(out, precision, dot.x, dot.y, dot.z);
    out.write(", ");
    writePlainNumber(out, precision, dot.radius);
  };
  if (spheresOnly) {
    out.write("         sphere { ");
    writeCentreAndRadius();
    out.write(" }\n");
    return;
  }
  out.write("      sphere {\n");
  writeIndent9(out);
  writeCentreAndRadius();
  out.write("\n");
  if (pretextureTransforms) writePretextureTransforms(out, INDENT_9, true);
  out.write("         texture { YourTexture }\n");
  out.write("      }\n");
}

// The objects of one group as they arrive. POV-Ray warns about a union of a
// single object, so the wrapper is only written once a second object comes;
// until then the first object's text is held back. Later objects go straight
// to the scene, so a strand of any length costs the memory of one object.
class HeldGroup {
 public:
  explicit HeldGroup(OutputStream& out) : out_(out) {}

  // Starts an empty group whose wrapper opens with `opening`.
  void start(std::string_view opening) {
    opening_ = opening;
    objects_ = 0;
    held_.reset();
  }

  // Where the next object's text goes.
  OutputStream& next() {
    ++objects_;
    if (objects_ == 1) return held_.emplace(OutputStream::inMemory());
    if (objects_ == 2) {
      out_.write(opening_);
      release();
    }
    return out_;
  }

  std::int64_t objects() const { return objects_; }

  // Writes the held object of a group that got only one.
  void release() {
    if (!held_) return;
    held_->flush();
    out_.write(held_->contents());
    held_.reset();
  }

 private:
  OutputStream& out_;
  std::string_view opening_;
  std::int64_t objects_ = 0;
  std::optional<OutputStream> held_;
};

class Povray37Writer final : public SceneWriter {
 public:
  Povray37Writer(const SceneSettings& settings, OutputStream& out)
      : s_(settings), out_(out), strand_(out) {}

  void writePreamble() override {
    writeStarBox(out_);
    out_.write(VERSION_OPENING);
    if (!s_.noDeclarations) out_.write(DECLARATIONS);
  }

  void openModel(const ModelOutline& outline) override {
    hasStrands_ = outline.hasStrands;
    outerUnion_ = outline.filledStrands >= 2;
    out_.write("#declare ");
    out_.write(s_.objectName);
    out_.write(" =");
    out_.write(outerUnion_ ? " union {\n" : "\n");
    openGroup();
  }

  void openStrand(bool separated) override {
    if (separated) out_.write("\n");
    openGroup();
  }

  void closeStrand(const Extents& box) override {
    const std::int64_t objects = strand_.objects();
    objectsWritten_ += objects;
    if (s_.spheresOnly) {
      closeSpheresGroup(objects, box);
    } else {
      closeObjectsGroup(objects, box);
    }
  }

  void closeModel(const Extents& box) override {
    // A model without any object still declares its name.
    if (objectsWritten_ == 0 && !outerUnion_) out_.write("   union { }\n\n");
    if (hasStrands_) writeSummary(box);
    if (outerUnion_) out_.write("}\n\n");
    out_.write(VERSION_CLOSING);
  }

  void writeDot(const DotPoint& dot) override {
    writeNativeSphere(strand_.next(), dot, s_.precision, s_.spheresOnly, s_.pretextureTransforms);
  }

  void writeCylinder(const Segment& segment) override {
    const ConeEnds ends = cylinderEnds(segment);
    if (endsWrittenAlike(ends)) return;
    writeOpenCylinder(strand_.next(), s_.precision, ends, s_.pretextureTransforms);
  }

  void writeTaper(const Segment& segment, const Taper& taper) override {
    const ConeEnds ends = taperEnds(taper, segment, degToRad_);
    if (endsWrittenAlike(ends)) return;
    writeOpenCone(strand_.next(), s_.precision, ends, s_.pretextureTransforms);
  }

 private:
  void openGroup() { strand_.start(s_.spheresOnly ? "   object {\n      union {\n" : "   union {\n"); }

  // A connector shorter than the precision shows: POV-Ray refuses a cylinder
  // or cone whose two ends are the same point, and it would draw nothing.
  bool endsWrittenAlike(const ConeEnds& e) const {
    return writtenAlike(s_.precision, e.base.x, e.apex.x) &&
           writtenAlike(s_.precision, e.base.y, e.apex.y) &&
           writtenAlike(s_.precision, e.base.z, e.apex.z);
  }

  // Objects that carry their own texture: a union around two or more.
  void closeObjectsGroup(std::int64_t objects, const Extents& box) {
    strand_.release();
    writeSummary(box);
    if (objects >= 2) out_.write("   }\n");
    if (objects > 0) out_.write("\n");
  }

  // Bare spheres (/p): one object gives them all the pre-texture transforms
  // and the texture, around their union or around the lone sphere.
  void closeSpheresGroup(std::int64_t objects, const Extents& box) {
    if (objects == 0) {
      writeSummary(box);
      return;
    }
    if (objects == 1) {
      out_.write("   object {\n");
      strand_.release();
    } else {
      out_.write("      }\n");
    }
    if (s_.pretextureTransforms) writePretextureTransforms(out_, INDENT_6, true);
    out_.write("      texture { YourTexture }\n");
    writeSummary(box);
    out_.write("   }\n\n");
  }

  // The bounding summary comment (/b) where the legacy form has its bounds.
  void writeSummary(const Extents& box) {
    if (s_.boundingSummary) writeBoundsSummary(out_, s_.precision, box, s_.fudgePercent);
  }

  const SceneSettings& s_;
  OutputStream& out_;
  HeldGroup strand_;
  bool hasStrands_ = false;
  bool outerUnion_ = false;
  std::int64_t objectsWritten_ = 0;
  double degToRad_ = degreesToRadians();
};

}  // namespace

std::unique_ptr<SceneWriter> makePovray37Writer(const SceneSettings& settings, OutputStream& out) {
  return std::make_unique<Povray37Writer>(settings, out);
}

}  // namespace huva
