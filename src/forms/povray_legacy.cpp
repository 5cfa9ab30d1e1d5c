// POV-Ray's legacy form: a declared composite per strand, the quadric
// templates Dot, Connector_1 and Connector_2, and a bounding sphere per group.
#include <cstdint>
#include <string_view>

#include "forms/header_box.h"
#include "forms/house_style.h"
#include "forms/povray_text.h"
#include "geometry/bounding_sphere.h"
#include "output/number_writers.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

// The declarations, the house colour's numbers written between their two parts.
constexpr std::string_view DECLARATIONS_OPENING =
    "#declare YourTexture =\n"
    "    texture {\n"
    "       color";
constexpr std::string_view DECLARATIONS_REST =
    "\n"
    "       ambient   0.0\n"
    "       diffuse   0.6\n"
    "       specular  1.0\n"
    "       roughness 0.001\n"
    "    }\n\n"
    "#declare Dot =\n"
    "    quadric {\n"
    "       < 1.0  1.0  1.0>\n"
    "       < 0.0  0.0  0.0>\n"
    "       < 0.0  0.0  0.0>\n"
    "        -1.0\n"
    "    }\n\n"
    "#declare Connector_1 = \n"
    "   object {\n"
    "      quadric {\n"
    "         < 0.0  1.0  1.0>\n"
    "         < 0.0  0.0  0.0>\n"
    "         < 0.0  0.0  0.0>\n"
    "          -1.0\n"
    "      }\n"
    "      clipped_by {\n"
    "         plane { < 1.0  0.0  0.0> 1.0 }\n"
    "         plane { <-1.0  0.0  0.0> 0.0 }\n"
    "      }\n"
    "   }\n\n"
    "#declare Connector_2 =\n"
    "   quadric {\n"
    "      < 1.0 -1.0  1.0>\n"
    "      < 0.0  0.0  0.0>\n"
    "      < 0.0  0.0  0.0>\n"
    "        0.0\n"
    "      rotate < 0.0  0.0  90.0>\n"
    "   }\n\n"
    "#declare transx1 = 0\n"
    "#declare transy1 = 0\n"
    "#declare transz1 = 0\n\n"
    "#declare transx2 = 0\n"
    "#declare transy2 = 0\n"
    "#declare transz2 = 0\n\n"
    "#declare scalex1 = 1\n"
    "#declare scaley1 = 1\n"
    "#declare scalez1 = 1\n\n"
    "/*----------------------------------------------------------------------------*/\n\n";

// What an object's text needs of the settings, copied into its item.
struct ObjectStyle {
  std::int8_t precision;
  bool spheresOnly;
  bool optimizedSpheres;
  bool pretextureTransforms;
};

// Where a template built along +x goes: the turn about z, the turn about y
// and the move to the segment's start.
struct Placement {
  double angleZ, angleY;
  double x, y, z;
};

Placement placementOf(const Segment& s) {
  return {s.angleZ, s.angleY, s.from.x, s.from.y, s.from.z};
}

// The transform lines that lay a template built along +x onto the segment,
// each left out when it would change nothing.
void writeSegmentPlacement(OutputStream& out, const Placement& s, int precision) {
  if (s.angleZ != 0.0) {
    writeIndent9(out);
    writeRotate(out, precision, 0.0, 0.0, s.angleZ);
  }
  if (s.angleY != 0.0) {
    writeIndent9(out);
    writeRotate(out, precision, 0.0, s.angleY, 0.0);
  }
  if (s.x != 0.0 || s.y != 0.0 || s.z != 0.0) {
    writeIndent9(out);
    writeTranslate(out, precision, s.x, s.y, s.z);
  }
}

// The unit sphere Dot, sized about the origin and then moved to the dot.
void writeQuadricShape(OutputStream& out, const DotPoint& dot, int precision) {
  out.write("         quadric {\n"
            "            Dot\n");
  if (dot.radius != 1.0) {
    writeIndent12(out);
    writeScale(out, precision, dot.radius, dot.radius, dot.radius);
  }
  if (dot.x != 0.0 || dot.y != 0.0 || dot.z != 0.0) {
    writeIndent12(out);
    writeTranslate(out, precision, dot.x, dot.y, dot.z);
  }
  out.write("         }\n");
}

void writeShiftAlongX(OutputStream& out, int precision, double distance) {
  if (distance == 0.0) return;
  writeIndent9(out);
  writeTranslate(out, precision, -distance, 0.0, 0.0);
}

// "x y z>\n" in the blank-flag form.
void writeVectorLine(OutputStream& out, int precision, double x, double y, double z) {
  writeBlankTriple(out, precision, x, y, z);
  out.write(">\n");
}

// "color red R green G blue B" of the house colour inside the declarations.
void writeDeclarations(OutputStream& out) {
  out.write(DECLARATIONS_OPENING);
  constexpr std::string_view CHANNELS[] = {" red ", " green ", " blue "};
  for (int i = 0; i < 3; ++i) {
    out.write(CHANNELS[i]);
    writePlainNumber(out, 6, HOUSE_COLOUR[i]);
  }
  out.write(DECLARATIONS_REST);
}

// The objects' texts, each written from an item that holds all it needs, on
// whichever thread the stream chooses (OutputStream::deferText). The fixed
// text of each, counted generously, and its numbers give its longest text.
constexpr std::size_t OBJECT_END_TEXT = 3 * 48 + 64;  // pre-texture lines, texture, brace
constexpr std::size_t DOT_TEXT = 128 + OBJECT_END_TEXT;
constexpr std::size_t CYLINDER_TEXT = 192 + OBJECT_END_TEXT;
constexpr std::size_t TAPER_TEXT = 384 + OBJECT_END_TEXT;

struct DotItem {
  ObjectStyle style;
  DotPoint dot;
};

struct CylinderItem {
  ObjectStyle style;
  double length, radius;
  Placement placement;
};

struct TaperItem {
  ObjectStyle style;
  bool curIsBig;
  double bigEndRadius, smallEndRadius, stretch, bigPlane, smallPlane;
  Placement placement;
};

void writeSphereShape(OutputStream& out, const ObjectStyle& style, const DotPoint& dot) {
  if (style.optimizedSpheres) {
    writeIndent9(out);
    writeSphere(out, style.precision, dot.x, dot.y, dot.z, dot.radius);
  } else {
    writeQuadricShape(out, dot, style.precision);
  }
}

// The pre-texture transforms, the texture and the object's closing brace.
void writeObjectEnd(OutputStream& out, const ObjectStyle& style) {
  if (style.pretextureTransforms) writePretextureTransforms(out, INDENT_9);
  out.write("         texture { YourTexture }\n"
            "      }\n");
}

// Under /p a dot is a bare sphere in its strand's union.
void writeDotObject(OutputStream& out, const DotItem& item) {
  if (item.style.spheresOnly) {
    writeSphereShape(out, item.style, item.dot);
    return;
  }
  out.write("      object {\n");
  writeSphereShape(out, item.style, item.dot);
  writeObjectEnd(out, item.style);
}

// The declared unit cylinder Connector_1 scaled to the segment's length
// and the start dot's radius, turned onto the segment and moved to its start.
void writeCylinderObject(OutputStream& out, const CylinderItem& item) {
  const int p = item.style.precision;
  out.write("      object {\n"
            "         Connector_1\n");
  if (item.length != 1.0 || item.radius != 1.0) {
    writeIndent9(out);
    writeScale(out, p, item.length, item.radius, item.radius);
  }
  writeSegmentPlacement(out, item.placement, p);
  writeObjectEnd(out, item.style);
}

// The declared double cone Connector_2 clipped to the frustum between the
// two touching circles, stretched along its axis, mirrored when the
// segment starts at the big dot, turned onto the segment and moved to its start.
void writeTaperObject(OutputStream& out, const TaperItem& t) {
  const int p = t.style.precision;
  out.write("      object {\n"
            "         quadric { Connector_2 }\n"
            "         clipped_by {\n");
  writeIndent12(out);
  writePlane(out, p, 1.0, 0.0, 0.0, t.bigEndRadius);
  writeIndent12(out);
  writeInversePlane(out, p, 1.0, 0.0, 0.0, t.smallEndRadius);
  out.write("         }\n");
  // Put the end that stays at the touching circle first at the origin.
  writeShiftAlongX(out, p, t.curIsBig ? t.bigEndRadius : t.smallEndRadius);
  if (t.stretch != 1.0) {
    writeIndent9(out);
    writeScale(out, p, t.stretch, 1.0, 1.0);
  }
  writeShiftAlongX(out, p, t.curIsBig ? t.bigPlane : t.smallPlane);
  if (t.curIsBig) {
    writeIndent9(out);
    writeRotate(out, p, 0.0, 180.0, 0.0);
  }
  writeSegmentPlacement(out, t.placement, p);
  writeObjectEnd(out, t.style);
}

class PovrayLegacyWriter final : public SceneWriter {
 public:
  PovrayLegacyWriter(const SceneSettings& settings, OutputStream& out)
      : s_(settings),
        style_{static_cast<std::int8_t>(settings.precision), settings.spheresOnly,
               settings.optimizedSpheres, settings.pretextureTransforms},
        out_(out) {}

  void writePreamble() override {
    writeStarBox(out_);
    if (!s_.noDeclarations) writeDeclarations(out_);
  }

  void openModel(const ModelOutline& outline) override {
    hasStrands_ = outline.hasStrands;
    out_.write("#declare ");
    out_.write(s_.objectName);
    out_.write(" =");
    out_.write(hasStrands_ ? " composite {\n" : "\n");
    openGroup();
  }

  void openStrand(bool separated) override {
    if (separated) out_.write("\n");
    openGroup();
  }

  void closeStrand(const Extents& box) override {
    if (s_.spheresOnly) {
      // Under /p the strand's spheres stand in one union with one texture.
      writeIndent6(out_);
      out_.write("}\n");
      if (s_.pretextureTransforms) writePretextureTransforms(out_, INDENT_6);
      out_.write("      texture { YourTexture }\n");
    }
    writeBounds(true, box);
    out_.write("   }\n\n");
  }

  void closeModel(const Extents& box) override {
    if (!hasStrands_) return;
    writeBounds(false, box);
    out_.write("}\n");
  }

  // Each object is written at once on a stream without workers, which
  // saves telling its longest text.
  void writeDot(const DotPoint& dot) override {
    const DotItem item{style_, dot};
    if (!out_.threaded()) return writeDotObject(out_, item);
    const std::size_t numbers = numberTextMax(s_.precision, {dot.x, dot.y, dot.z, dot.radius});
    out_.deferText(&writeDotObject, item, DOT_TEXT + 6 * numbers);
  }

  void writeCylinder(const Segment& s) override {
    const CylinderItem item{style_, s.length, s.from.radius, placementOf(s)};
    if (!out_.threaded()) return writeCylinderObject(out_, item);
    const std::size_t numbers = numberTextMax(
        s_.precision, {s.length, s.from.radius, s.angleZ, s.angleY, s.from.x, s.from.y, s.from.z});
    out_.deferText(&writeCylinderObject, item, CYLINDER_TEXT + 12 * numbers);
  }

  void writeTaper(const Segment& s, const Taper& t) override {
    const TaperItem item{style_,     t.curIsBig, t.bigEndRadius, t.smallEndRadius,
                         t.stretch,  t.bigPlane, t.smallPlane,   placementOf(s)};
    if (!out_.threaded()) return writeTaperObject(out_, item);
    const std::size_t numbers =
        numberTextMax(s_.precision, {t.bigEndRadius, t.smallEndRadius, t.stretch, t.bigPlane,
                                     t.smallPlane, s.angleZ, s.angleY, s.from.x, s.from.y, s.from.z});
    out_.deferText(&writeTaperObject, item, TAPER_TEXT + 29 * numbers);
  }

 private:
  void openGroup() {
    out_.write(s_.spheresOnly ? "   object {\n      union {\n" : "   composite {\n");
  }

  // The bounded_by block of one group: the sphere through the corners of
  // `box`. An inner group's block stands three blanks deeper than the outer one's.
  void writeBounds(bool nested, const Extents& box) {
    const BoundingSphere s = boundingSphere(box, s_.fudgePercent);
    const int p = s_.precision;
    const std::string_view outer = nested ? INDENT_6 : std::string_view("   ");
    const std::string_view inner = nested ? INDENT_9 : INDENT_6;
    const std::string_view content = nested ? INDENT_12 : INDENT_9;

    out_.write(outer);
    out_.write("bounded_by {\n");
    if (s_.optimizedSpheres) {
      out_.write(inner);
      out_.write("sphere { <");
      writeBlankTriple(out_, p, s.cx, s.cy, s.cz);
      out_.write("> ");
      writeBlankNumber(out_, p, s.radius);
      out_.write(" }\n");
      if (s_.pretextureTransforms) writePretextureTransforms(out_, content);
    } else {
      out_.write(inner);
      out_.write("quadric {\n");
      out_.write(content);
      out_.write("Dot\n");
      out_.write(content);
      out_.write("scale <");
      writeVectorLine(out_, p, s.radius, s.radius, s.radius);
      out_.write(content);
      out_.write("translate <");
      writeVectorLine(out_, p, s.cx, s.cy, s.cz);
      if (s_.pretextureTransforms) writePretextureTransforms(out_, content);
      out_.write(inner);
      out_.write("}\n");
    }
    out_.write(outer);
    out_.write("}\n");
    if (s_.boundingSummary) writeBoundsSummary(out_, p, box, s_.fudgePercent);
  }

  const SceneSettings& s_;
  const ObjectStyle style_;
  OutputStream& out_;
  bool hasStrands_ = false;
};

}  // namespace

std::unique_ptr<SceneWriter> makePovrayLegacyWriter(const SceneSettings& settings,
                                                    OutputStream& out) {
  return std::make_unique<PovrayLegacyWriter>(settings, out);
}

}  // namespace huva
