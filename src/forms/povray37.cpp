// POV-Ray 3.7's form: the legacy form's objects and order, written with
// native shapes, unions instead of composites, commas in every vector and no
// manual bounds (3.7 bounds by itself). A group that would hold a single
// object stands without its union. Under /w the same model stands in a
// complete scene (povray37_scene.cpp).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "forms/cone_text.h"
#include "forms/header_box.h"
#include "forms/house_style.h"
#include "forms/povray37_scene.h"
#include "forms/povray_text.h"
#include "geometry/cone_ends.h"
#include "geometry/taper.h"
#include "output/number_writers.h"
#include "scene/palette.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

// The finish of every declared texture.
constexpr std::string_view FINISH =
    " finish { ambient 0.0 diffuse 0.6 specular 1.0 roughness 0.001 } }";

// The transform variables, each set to change nothing.
constexpr std::string_view TRANSFORM_NAMES[] = {"transx1", "transy1", "transz1",
                                                "transx2", "transy2", "transz2",
                                                "scalex1", "scaley1", "scalez1"};
constexpr std::string_view TRANSFORM_VALUES[] = {"0", "0", "0", "0", "0", "0", "1", "1", "1"};

constexpr std::string_view DECLARATIONS_END =
    "/*----------------------------------------------------------------------------*/\n\n";

// Set for the file's own text and given back to the including scene at the
// end, since a #version inside an include file holds for the rest of the scene.
constexpr std::string_view VERSION_OPENING =
    "// POV-Ray 3.7 form: the including scene should start with \"#version 3.7;\"\n"
    "// and set \"global_settings { assumed_gamma 1.0 }\".\n\n"
    "#declare HuvaSavedVersion = version;\n"
    "#version 3.7;\n\n";
constexpr std::string_view VERSION_CLOSING = "#version HuvaSavedVersion;\n";

// Under /d a complete scene still declares what it needs, each name only
// where nothing declared it before.
constexpr std::string_view SCENE_DEFAULTS_OPENING =
    "// Left to the including text by /d: declared here only where nothing\n"
    "// declared them before.\n";

// The texture of a strand under /e: its palette colour's number. The names
// are made once and stay, so that an object's text may point at one.
std::string_view strandTextureName(int slot) {
  static const auto names = [] {
    std::array<std::string, PALETTE_SIZE> made;
    for (int i = 0; i < PALETTE_SIZE; ++i) made[i] = "YourTexture_" + std::to_string(i + 1);
    return made;
  }();
  return names[slot];
}

constexpr std::string_view HOUSE_TEXTURE = "YourTexture";

// A texture an object may name, in a byte: none, the house texture, or a
// strand's texture under /e (its palette slot after these two).
using TextureCode = std::uint8_t;
constexpr TextureCode NO_TEXTURE = 0;
constexpr TextureCode HOUSE_TEXTURE_CODE = 1;
static_assert(PALETTE_SIZE + 2 <= 256, "every texture has its code");

TextureCode strandTextureCode(int slot) { return static_cast<TextureCode>(2 + slot); }

std::string_view textureName(TextureCode code) {
  if (code == NO_TEXTURE) return {};
  if (code == HOUSE_TEXTURE_CODE) return HOUSE_TEXTURE;
  return strandTextureName(code - 2);
}

// "#declare YourTexture_n = // colour\n    texture { ... }\n" for palette slot `slot`.
void writeStrandTextureDeclaration(OutputStream& out, int slot) {
  const PaletteColour& c = paletteColour(slot);
  out.write("#declare ");
  out.write(strandTextureName(slot));
  out.write(" = // ");
  out.write(c.name);
  out.write("\n    texture { pigment { color srgb ");
  writeCommaVector(out, 6, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
  out.write(" }");
  out.write(FINISH);
  out.write("\n");
}

// "#declare YourTexture =\n    texture { ... }\n" in the house colour.
void writeTextureDeclaration(OutputStream& out) {
  out.write("#declare YourTexture =\n    texture { pigment { color rgb ");
  writeCommaVector(out, 6, HOUSE_COLOUR[0], HOUSE_COLOUR[1], HOUSE_COLOUR[2]);
  out.write(" }");
  out.write(FINISH);
  out.write("\n");
}

// "      texture { YourTexture }\n" after `indent`.
void writeTextureLine(OutputStream& out, std::string_view indent, std::string_view texture) {
  out.write(indent);
  out.write("texture { ");
  out.write(texture);
  out.write(" }\n");
}

// How one object is written: with the pre-texture transforms (/sc) or not,
// and with a texture of its own or none. Three bytes, since an object's
// item is stored once for every object of the model.
struct ObjectStyle {
  std::uint8_t precision = 6;
  bool pretextureTransforms = false;
  TextureCode texture = NO_TEXTURE;
};

// One object of the model by value, so that its text can be written later,
// on another thread: a sphere (its dot in `ends.base`) or a connector's two
// end circles, and its style.
struct ObjectText {
  ConeEnds ends;
  ObjectStyle style;
};

// A sphere by value: its dot and its style.
struct SphereText {
  DotPoint dot;
  ObjectStyle style;
};

// A cylinder by value: its base circle, its apex's centre and its style.
struct CylinderText {
  DotPoint base;
  double apexX, apexY, apexZ;
  ObjectStyle style;
};

// An object's shape lines, written straight into the stream's buffer after
// one room check: short fixed texts around up to eight "%.6f" numbers.
class ShapeText {
 public:
  ShapeText(OutputStream& out, int precision, std::size_t numbers)
      : out_(out),
        start_(out.reserveNumbers(TEXT_ROOM, numbers)),
        at_(start_),
        precision_(precision) {}
  ~ShapeText() { out_.commit(static_cast<std::size_t>(at_ - start_)); }
  ShapeText(const ShapeText&) = delete;
  ShapeText& operator=(const ShapeText&) = delete;

  // The texts of one object hold at most TEXT_ROOM characters in all.
  template <std::size_t N>
  void text(const char (&piece)[N]) {
    std::memcpy(at_, piece, N - 1);
    at_ += N - 1;
  }
  void number(double value) { at_ = out_.number(at_, value, precision_, false, 0); }
  // "<x, y, z>".
  void vector(const DotPoint& p) {
    text("<");
    number(p.x);
    text(", ");
    number(p.y);
    text(", ");
    number(p.z);
    text(">");
  }

 private:
  static constexpr std::size_t TEXT_ROOM = 96;
  OutputStream& out_;
  char* const start_;
  char* at_;
  int precision_;
};

// Whether an object's lines end plainly, without transform lines or a
// texture of its own.
bool endsPlainly(const ObjectStyle& style) {
  return !style.pretextureTransforms && style.texture == NO_TEXTURE;
}

// The lines after an object's shape: the pre-texture transforms, the
// texture and the closing brace.
void writeObjectEnd(OutputStream& out, const ObjectStyle& style) {
  if (style.pretextureTransforms) writePretextureTransforms(out, INDENT_9, true);
  if (style.texture != NO_TEXTURE) writeTextureLine(out, INDENT_9, textureName(style.texture));
  out.write("      }\n");
}

// The open cone between the two end circles; its ends are open, since the
// spheres close the tube.
void writeOpenCone(OutputStream& out, const ObjectText& object) {
  const ConeEnds& ends = object.ends;
  {
    ShapeText text(out, object.style.precision, 8);
    text.text("      cone {\n         ");
    text.vector(ends.base);
    text.text(", ");
    text.number(ends.base.radius);
    text.text(", ");
    text.vector(ends.apex);
    text.text(", ");
    text.number(ends.apex.radius);
    if (endsPlainly(object.style)) {
      text.text("\n         open\n      }\n");
      return;
    }
    text.text("\n         open\n");
  }
  writeObjectEnd(out, object.style);
}

// The open cylinder from base to apex with the base radius.
void writeOpenCylinder(OutputStream& out, const CylinderText& object) {
  {
    ShapeText text(out, object.style.precision, 7);
    text.text("      cylinder {\n         ");
    text.vector(object.base);
    text.text(", ");
    text.vector({object.apexX, object.apexY, object.apexZ, 0.0});
    text.text(", ");
    text.number(object.base.radius);
    if (endsPlainly(object.style)) {
      text.text("\n         open\n      }\n");
      return;
    }
    text.text("\n         open\n");
  }
  writeObjectEnd(out, object.style);
}

void writeCentreAndRadius(OutputStream& out, const DotPoint& dot, int precision) {
  writeCommaVector(out, precision, dot.x, dot.y, dot.z);
  out.write(", ");
  writePlainNumber(out, precision, dot.radius);
}

// The native sphere of one dot.
void writeNativeSphere(OutputStream& out, const SphereText& object) {
  const DotPoint& dot = object.dot;
  {
    ShapeText text(out, object.style.precision, 4);
    text.text("      sphere {\n         ");
    text.vector(dot);
    text.text(", ");
    text.number(dot.radius);
    if (endsPlainly(object.style)) {
      text.text("\n      }\n");
      return;
    }
    text.text("\n");
  }
  writeObjectEnd(out, object.style);
}

// The bare sphere of /p with /sc, whose group carries the transform lines
// and the texture.
void writeBareSphere(OutputStream& out, const SphereText& object) {
  const DotPoint& dot = object.dot;
  ShapeText text(out, object.style.precision, 4);
  text.text("         sphere { ");
  text.vector(dot);
  text.text(", ");
  text.number(dot.radius);
  text.text(" }\n");
}

// A tapered connector known to show, by value: its end circles are placed
// on the segment where its text is written.
struct TaperText {
  TaperCircles circles;
  double fromX, fromY, fromZ;  // the segment's start
  double angleZ, angleY;
  ObjectStyle style;
};

ConeEnds placedEnds(const TaperText& cone) {
  return placeTaperCircles(cone.circles, {cone.fromX, cone.fromY, cone.fromZ, 0.0}, cone.angleZ,
                           cone.angleY);
}

void writePlacedCone(OutputStream& out, const TaperText& cone) {
  writeOpenCone(out, {placeTaperCircles(cone.circles, {cone.fromX, cone.fromY, cone.fromZ, 0.0},
                                        cone.angleZ, cone.angleY),
                      cone.style});
}

// Under /w each object after the model's first is taken into the scene's
// frame by the job that writes it, on a worker of a threaded stream, in
// the order the objects come (see Povray37Scene).
void frame(Framing& framing, const SphereText& object) { framing.takeInSphere(object.dot); }
void frame(Framing& framing, const ObjectText& object) {
  Povray37Scene::takeInConnector(framing, object.ends);
}
void frame(Framing& framing, const CylinderText& object) {
  const DotPoint& base = object.base;
  Povray37Scene::takeInConnector(
      framing, {base, {object.apexX, object.apexY, object.apexZ, base.radius}});
}
void frame(Framing& framing, const TaperText& cone) {
  Povray37Scene::takeInConnector(framing, placedEnds(cone));
}

// The object's text written by `Write`, and the object taken in.
template <class Item, void (*Write)(OutputStream&, const Item&)>
void writeFramed(OutputStream& out, const Item& object) {
  Write(out, object);
  if (Framing* framing = Povray37Scene::jobFrame(out)) frame(*framing, object);
}

// A cone placed once for its text and its frame.
void writePlacedConeFramed(OutputStream& out, const TaperText& cone) {
  const ConeEnds ends = placedEnds(cone);
  writeOpenCone(out, {ends, cone.style});
  if (Framing* framing = Povray37Scene::jobFrame(out)) {
    Povray37Scene::takeInConnector(*framing, ends);
  }
}

// An object held back, taken in where it comes; its text follows later.
template <class Item>
void frameOnly(OutputStream& out, const Item& object) {
  if (Framing* framing = Povray37Scene::jobFrame(out)) frame(*framing, object);
}

// Whether the ends of `taper` on `segment` are surely not written alike,
// told without placing them. The ends lie |length| apart along a direction
// of unit length (a cosine and a sine per turn), so one coordinate differs
// by |length| / sqrt(3) at least, less the rounding of the placing, which
// is a few units of the last bit of the numbers M sums; texts that are the
// same lie a unit of the last decimal apart at most. 1e-14 M is more than
// ten times that rounding. A non-finite number leaves the answer to the
// placed ends.
bool surelyShows(const Taper& t, const Segment& s, double unit) {
  const double m = std::fabs(t.bigPlane) + std::fabs(t.smallPlane) + std::fabs(t.length) +
                   std::fabs(s.from.x) + std::fabs(s.from.y) + std::fabs(s.from.z);
  return std::isfinite(s.angleZ) && std::isfinite(s.angleY) &&
         0.577 * std::fabs(t.length) > unit + 1e-14 * m;
}

// "         texture { NAME }\n".
std::size_t textureLineBound(std::string_view texture) { return 22 + texture.size(); }

// The longest fixed text of an object: its shape lines (72 characters at
// most), its transform lines and its texture line.
std::size_t fixedTextBound(const ObjectStyle& style) {
  return 72 + (style.pretextureTransforms ? 3 * 49 : 0) +
         (style.texture == NO_TEXTURE ? 0 : textureLineBound(textureName(style.texture)));
}

// The longest text of a sphere (4 numbers) or a connector (8 at most), as a
// stream with workers asks it.
std::size_t sphereBound(const DotPoint& d, const ObjectStyle& style) {
  return fixedTextBound(style) + 4 * numberTextMax(style.precision, {d.x, d.y, d.z, d.radius});
}
std::size_t connectorBound(const ConeEnds& ends, const ObjectStyle& style) {
  const DotPoint& b = ends.base;
  const DotPoint& a = ends.apex;
  return fixedTextBound(style) +
         8 * numberTextMax(style.precision, {b.x, b.y, b.z, b.radius, a.x, a.y, a.z, a.radius});
}

// The objects of one group as they arrive. POV-Ray warns about a union of a
// single object, so the wrapper is only written once a second object comes;
// until then the first object is held back, by value. Every object's text is
// handed to the stream to be written in its place (on a worker in a threaded
// stream), so a strand of any length costs the memory of one object.
class HeldGroup {
 public:
  explicit HeldGroup(OutputStream& out) : out_(out) {}

  // Starts an empty group whose wrapper opens with `opening`.
  void start(std::string_view opening) {
    opening_ = opening;
    objects_ = 0;
    holding_ = false;
  }

  // The next object, `make()`, written by `write` in at most `bound` bytes;
  // made where the stream keeps it, unless it is held. With `framedWrite`
  // it is framed in a job (see writeFramed), by a job of its own while it is
  // held.
  template <class Item, class Make>
  void add(void (*write)(OutputStream& out, const Item& item),
           std::type_identity_t<void (*)(OutputStream& out, const Item& item)> framedWrite,
           Make&& make,
           std::size_t bound) {
    if (hold()) {
      if (framedWrite != nullptr) out_.deferMadeText(frameOnly<Item>, make, 0);
      held_ = Kept<Item>{write, make()};
      heldBound_ = bound;
      return;
    }
    // Each call names its writer, which one thread then runs straight.
    if (framedWrite != nullptr) {
      out_.deferMadeText(framedWrite, make, bound);
    } else {
      out_.deferMadeText(write, make, bound);
    }
  }

  std::int64_t objects() const { return objects_; }

  // Writes the held object of a group that got only one.
  void release() {
    if (!holding_) return;
    holding_ = false;
    std::visit([this](const auto& kept) { out_.deferText(kept.write, kept.item, heldBound_); },
               held_);
  }

  // Writes the held object with a texture of its own, `texture`, on the
  // line before its closing brace line.
  void releaseWithTexture(TextureCode texture) {
    if (!holding_) return;
    std::visit([texture](auto& kept) { kept.item.style.texture = texture; }, held_);
    heldBound_ += textureLineBound(textureName(texture));
    release();
  }

 private:
  // Counts an object in; true when it is the group's first, to be held.
  bool hold() {
    ++objects_;
    if (objects_ == 1) {
      holding_ = true;
      return true;
    }
    if (objects_ == 2) {
      out_.write(opening_);
      release();
    }
    return false;
  }

  // An object held, with its writer.
  template <class Item>
  struct Kept {
    void (*write)(OutputStream& out, const Item& item);
    Item item;
  };
  using Held = std::variant<Kept<SphereText>, Kept<CylinderText>, Kept<ObjectText>,
                            Kept<TaperText>>;

  OutputStream& out_;
  std::string_view opening_;
  std::int64_t objects_ = 0;
  bool holding_ = false;
  Held held_;
  std::size_t heldBound_ = 0;
};

// The texture stands once on the model's outermost object, so that an
// including scene's texture replaces it; under /e on each strand's group,
// under /sc (whose transform lines belong to each object's texture) on every
// object, as in the legacy form.
class Povray37Writer final : public SceneWriter {
 public:
  Povray37Writer(const SceneSettings& settings, OutputStream& out)
      : s_(settings),
        out_(out),
        strand_(out),
        group_(s_.mergeGroups ? "merge" : "union"),
        strandOpening_(s_.spheresOnly && s_.pretextureTransforms
                           ? "   object {\n      " + group_ + " {\n"
                           : "   " + group_ + " {\n"),
        unit_(std::pow(10.0, -s_.precision)) {
    if (s_.wholeScene) {
      scene_.emplace(s_.objectName, s_.precision);
      // In one thread every object is taken in here, as it comes.
      framesInJobs_ = out_.threaded();
      if (framesInJobs_) out_.tallyJobsInto(&scene_->tally());
    }
  }
  ~Povray37Writer() override {
    if (framesInJobs_) out_.tallyJobsInto(nullptr);
  }
  Povray37Writer(const Povray37Writer&) = delete;
  Povray37Writer& operator=(const Povray37Writer&) = delete;

  // A model of connectors only may lose every connector of a strand; the
  // measuring pass counts the strands that keep an object.
  bool wantsMeasuringPass() const override { return s_.connectorsOnly; }
  void beginPass(bool measuring) override {
    measuring_ = measuring;
    measured_ = measured_ || measuring;
  }

  void writePreamble() override {
    if (measuring_) return;
    writeStarBox(out_);
    out_.write(scene_ ? Povray37Scene::opening() : VERSION_OPENING);
    if (!s_.noDeclarations) {
      writeDeclarations();
    } else if (scene_) {
      writeSceneDefaults();
    }
  }

  void openModel(const ModelOutline& outline) override {
    strandNumber_ = 1;
    if (measuring_) {
      filledStrands_ = 0;
      strandObjects_ = 0;
      return;
    }
    hasStrands_ = outline.hasStrands;
    outerUnion_ = (measured_ ? filledStrands_ : outline.filledStrands) >= 2;
    out_.write("#declare ");
    out_.write(s_.objectName);
    out_.write(" =");
    if (outerUnion_) {
      out_.write(" ");
      out_.write(group_);
      out_.write(" {\n");
    } else {
      out_.write("\n");
    }
    openGroup();
  }

  void openStrand(bool separated) override {
    ++strandNumber_;
    if (measuring_) return;
    if (separated) out_.write("\n");
    openGroup();
  }

  void closeStrand(const Extents& box) override {
    if (measuring_) {
      if (strandObjects_ > 0) ++filledStrands_;
      strandObjects_ = 0;
      return;
    }
    const std::int64_t objects = strand_.objects();
    objectsWritten_ += objects;
    if (s_.spheresOnly && s_.pretextureTransforms) {
      closeSpheresGroup(objects, box);
    } else {
      closeObjectsGroup(objects, box);
    }
  }

  void closeModel(const Extents& box) override {
    if (measuring_) return;
    if (objectsWritten_ == 0 && !outerUnion_) writeEmptyObject();
    if (outerUnion_ && !s_.pretextureTransforms && !s_.strandColours) {
      writeTextureLine(out_, "   ", "YourTexture");
    }
    if (hasStrands_) writeSummary(box);
    if (outerUnion_) out_.write("}\n\n");
    if (scene_) {
      scene_->writeAround(out_, box);
    } else {
      out_.write(VERSION_CLOSING);
    }
  }

  void writeDot(const DotPoint& dot) override {
    if (counted()) return;
    const auto make = [&] { return SphereText{dot, style_}; };
    const std::size_t bound = out_.threaded() ? sphereBound(dot, style_) : 0;
    if (framesInJobs()) {
      strand_.add(sphereWrite_, sphereFramedWrite_, make, bound);
      return;
    }
    if (scene_) {
      scene_->takeInSphere(dot);
      jobsTakeIn_ = framesInJobs_;
    }
    strand_.add(sphereWrite_, nullptr, make, bound);
  }

  void writeCylinder(const Segment& segment) override {
    ConeEnds ends = cylinderEnds(segment);
    if (endsWrittenAlike(ends) || counted()) return;
    ends.apex.radius = ends.base.radius;
    const auto make = [&] {
      return CylinderText{ends.base, ends.apex.x, ends.apex.y, ends.apex.z, style_};
    };
    const std::size_t bound = out_.threaded() ? connectorBound(ends, style_) : 0;
    if (framesInJobs()) {
      strand_.add(writeOpenCylinder, writeFramed<CylinderText, writeOpenCylinder>, make, bound);
      return;
    }
    takeInConnector(ends);
    strand_.add(writeOpenCylinder, nullptr, make, bound);
  }

  void writeTaper(const Segment& segment, const Taper& taper) override {
    // A connector that surely shows is placed where it is written, and
    // under /w taken into the frame there too; only the model's first
    // object is taken in here.
    const bool inJobs = framesInJobs();
    if (surelyShows(taper, segment, unit_) &&
        (!scene_ || inJobs || scene_->holdsTaper(segment, taper))) {
      if (counted()) return;
      const auto make = [&] {
        const DotPoint& from = segment.from;
        return TaperText{taperCircles(taper), from.x,         from.y, from.z,
                         segment.angleZ,      segment.angleY, style_};
      };
      const std::size_t bound =
          out_.threaded()
              ? fixedTextBound(style_) + 8 * taperNumberTextMax(s_.precision, segment, taper)
              : 0;
      if (inJobs) {
        strand_.add(writePlacedCone, writePlacedConeFramed, make, bound);
      } else {
        strand_.add(writePlacedCone, nullptr, make, bound);
      }
      return;
    }
    const ConeEnds ends = taperEnds(taper, segment);
    if (endsWrittenAlike(ends) || counted()) return;
    const auto make = [&] { return ObjectText{ends, style_}; };
    const std::size_t bound = out_.threaded() ? connectorBound(ends, style_) : 0;
    if (inJobs) {
      strand_.add(writeOpenCone, writeFramed<ObjectText, writeOpenCone>, make, bound);
      return;
    }
    takeInConnector(ends);
    strand_.add(writeOpenCone, nullptr, make, bound);
  }


 private:
  // In the measuring pass, counts an object that would be written.
  bool counted() {
    if (measuring_) ++strandObjects_;
    return measuring_;
  }

  void openGroup() {
    strand_.start(strandOpening_);
    strandTexture_ = s_.strandColours
                         ? strandTextureCode(paletteSlot(strandColourKey(s_, strandNumber_)))
                         : HOUSE_TEXTURE_CODE;
    style_ = objectStyle();
  }

  // Each object carries the texture only under /sc.
  ObjectStyle objectStyle() const {
    return {static_cast<std::uint8_t>(s_.precision), s_.pretextureTransforms,
            s_.pretextureTransforms ? strandTexture_ : NO_TEXTURE};
  }

  // A strand carries a texture when it has its colour (/e) or is the
  // model's outermost object.
  bool strandHasTexture() const {
    return !s_.pretextureTransforms && (s_.strandColours || !outerUnion_);
  }

  void takeInConnector(const ConeEnds& ends) {
    if (scene_) {
      scene_->takeInConnector(ends);
      jobsTakeIn_ = framesInJobs_;
    }
  }
  // Under /w on a threaded stream, once the model's first object is taken in.
  bool framesInJobs() const { return jobsTakeIn_; }

  // A connector shorter than the precision shows: POV-Ray refuses a cylinder
  // or cone whose two ends are the same point, and it would draw nothing.
  bool endsWrittenAlike(const ConeEnds& e) const {
    return writtenAlike(s_.precision, e.base.x, e.apex.x) &&
           writtenAlike(s_.precision, e.base.y, e.apex.y) &&
           writtenAlike(s_.precision, e.base.z, e.apex.z);
  }

  void writeDeclarations() {
    writeTextureDeclaration(out_);
    out_.write("\n");
    if (s_.strandColours) {
      for (int slot = 0; slot < PALETTE_SIZE; ++slot) writeStrandTextureDeclaration(out_, slot);
      out_.write("\n");
    }
    for (std::size_t i = 0; i < std::size(TRANSFORM_NAMES); ++i) {
      out_.write("#declare ");
      out_.write(TRANSFORM_NAMES[i]);
      out_.write(" = ");
      out_.write(TRANSFORM_VALUES[i]);
      out_.write(i % 3 == 2 ? ";\n\n" : ";\n");
    }
    out_.write(DECLARATIONS_END);
  }

  // What a complete scene under /d needs: the texture or the strand
  // textures, and the transform variables when the objects name them.
  void writeSceneDefaults() {
    out_.write(SCENE_DEFAULTS_OPENING);
    if (s_.strandColours) {
      for (int slot = 0; slot < PALETTE_SIZE; ++slot) {
        out_.write("#ifndef (");
        out_.write(strandTextureName(slot));
        out_.write(")\n");
        writeStrandTextureDeclaration(out_, slot);
        out_.write("#end\n");
      }
    } else {
      out_.write("#ifndef (YourTexture)\n");
      writeTextureDeclaration(out_);
      out_.write("#end\n");
    }
    if (s_.pretextureTransforms) {
      for (std::size_t i = 0; i < std::size(TRANSFORM_NAMES); ++i) {
        out_.write("#ifndef (");
        out_.write(TRANSFORM_NAMES[i]);
        out_.write(") #declare ");
        out_.write(TRANSFORM_NAMES[i]);
        out_.write(" = ");
        out_.write(TRANSFORM_VALUES[i]);
        out_.write("; #end\n");
      }
    }
    out_.write("\n");
    out_.write(DECLARATIONS_END);
  }

  // A model without any object still declares its name: as an object that
  // shows nothing, since POV-Ray warns about an empty union.
  void writeEmptyObject() {
    out_.write("   // No object: a sphere without size shows nothing.\n   sphere { ");
    writeCentreAndRadius(out_, DotPoint{}, s_.precision);
    out_.write(" }\n\n");
  }

  // Objects without a texture of their own: a union around two or more,
  // which carries the texture where the strand has it.
  void closeObjectsGroup(std::int64_t objects, const Extents& box) {
    if (objects == 1 && strandHasTexture()) {
      strand_.releaseWithTexture(strandTexture_);
    } else {
      strand_.release();
    }
    if (objects >= 2 && strandHasTexture()) {
      writeTextureLine(out_, INDENT_6, textureName(strandTexture_));
    }
    writeSummary(box);
    if (objects >= 2) out_.write("   }\n");
    if (objects > 0) out_.write("\n");
  }

  // Bare spheres (/p with /sc): one object gives them all the pre-texture
  // transforms and the texture, around their union or around the lone sphere.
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
    writePretextureTransforms(out_, INDENT_6, true);
    writeTextureLine(out_, INDENT_6, textureName(strandTexture_));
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
  const std::string group_;          // "union", or "merge" under /j
  const std::string strandOpening_;  // a strand's wrapper of two or more objects
  TextureCode strandTexture_ = HOUSE_TEXTURE_CODE;
  ObjectStyle style_;               // the strand's objects' (objectStyle)
  // The spheres' writer: bare spheres under /p with /sc.
  void (*const sphereWrite_)(OutputStream&, const SphereText&) =
      s_.spheresOnly && s_.pretextureTransforms ? writeBareSphere : writeNativeSphere;
  void (*const sphereFramedWrite_)(OutputStream&, const SphereText&) =
      s_.spheresOnly && s_.pretextureTransforms ? writeFramed<SphereText, writeBareSphere>
                                                : writeFramed<SphereText, writeNativeSphere>;
  bool hasStrands_ = false;
  bool outerUnion_ = false;
  bool measuring_ = false;
  bool measured_ = false;
  std::int64_t strandNumber_ = 1;
  std::int64_t strandObjects_ = 0;  // counted in the measuring pass
  std::int64_t filledStrands_ = 0;  // strands that keep an object, once measured
  std::int64_t objectsWritten_ = 0;
  std::optional<Povray37Scene> scene_;  // under /w
  bool framesInJobs_ = false;           // the jobs take in the later objects
  bool jobsTakeIn_ = false;             // and the first is taken in
  const double unit_;                   // a unit of the last decimal written
};

}  // namespace

std::unique_ptr<SceneWriter> makePovray37Writer(const SceneSettings& settings, OutputStream& out) {
  return std::make_unique<Povray37Writer>(settings, out);
}

}  // namespace huva
