// Binary glTF 2.0 (.glb): one mesh per strand under a node named after the
// model and the strand's label, all under one node named after the model,
// with a material of YourTexture's colour, and the complete POV-Ray scene's
// camera and two lights (/w), so that a viewer shows the model as it opens
// and as POV-Ray shows it, mirrored (glTF's frame is right-handed).
//
// The file is written by hand rather than with a glTF library: the libraries
// build the whole document and its buffer in memory, while a dot file may
// hold millions of dots. Here the measuring pass gives every strand's counts
// and bounds, the JSON chunk is made from them alone, and the binary chunk
// streams out part by part in constant memory: the vertices of all strands
// (position and normal interleaved, 24 bytes), then their indices (32 bits),
// each strand one run of each.

#include "forms/gltf_binary.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "forms/house_style.h"
#include "forms/json_writer.h"
#ifdef HUVA_MESHOPT
#include "forms/glb_compression.h"
#endif
#include "forms/mesh_writer.h"
#include "geometry/framing.h"
#include "scene/palette.h"
#include "scene/writer_thread.h"
#include "version.h"

namespace huva {
namespace {

constexpr std::uint64_t GLB_LIMIT = 0xFFFFFFFFull;  // the header's 32-bit length
constexpr std::uint32_t VERTEX_BYTES = 24;
constexpr std::uint32_t TRIANGLE_BYTES = 12;

constexpr std::string_view SIZE_LIMIT_TEXT =
    "\nSorry, the mesh would be larger than the 4 GiB a .glb file can hold; a lower fineness "
    "(/r) makes it smaller\n";

// The camera's picture: 4:3, the shape of POV-Ray's default 320 x 240.
constexpr double PICTURE_ASPECT = 4.0 / 3.0;

// The lights of the complete scene, the key light and the fill light at 0.4
// of its strength, as directional lights. Their strength is in lux: Blender's
// importer takes 683 lux as a sun of 1 W/m^2, under which a white surface
// facing it is about as bright as under POV-Ray's light of colour 1.
constexpr double KEY_LUX = 683.0;
constexpr double FILL_SHARE = 0.4;

// An 8-bit sRGB value as glTF's linear base colour.
double linearOf(std::uint8_t srgb) {
  const double v = srgb / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// `v` (within float32's range) as the float32 the file's reader will hold.
// The float is made volatile so that the optimiser cannot see the round
// trip: g++ 12.2, at -O2 and above, vectorises two neighbouring round trips
// and then folds the pair of vector conversions into nothing, as if
// double -> float -> double kept every double (the camera's x and y, its
// near and far planes, a compressed strand's scale were written unrounded).
double asStored(double v) {
  const volatile float stored = static_cast<float>(v);
  return stored;
}

// Whether `v` is a finite number that a float32 holds (rounding aside).
bool fitsFloat32(double v) {
  return std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
}

// The unit quaternion (x, y, z, w) of the turn whose matrix has the columns
// `x`, `y` and `z` (unit and square to each other, right-handed).
void quaternionOf(const double x[3], const double y[3], const double z[3], double q[4]) {
  const double trace = x[0] + y[1] + z[2];
  if (trace > 0.0) {
    const double s = 2.0 * std::sqrt(trace + 1.0);
    q[3] = s / 4;
    q[0] = (y[2] - z[1]) / s;
    q[1] = (z[0] - x[2]) / s;
    q[2] = (x[1] - y[0]) / s;
  } else if (x[0] > y[1] && x[0] > z[2]) {
    const double s = 2.0 * std::sqrt(1.0 + x[0] - y[1] - z[2]);
    q[3] = (y[2] - z[1]) / s;
    q[0] = s / 4;
    q[1] = (y[0] + x[1]) / s;
    q[2] = (z[0] + x[2]) / s;
  } else if (y[1] > z[2]) {
    const double s = 2.0 * std::sqrt(1.0 + y[1] - x[0] - z[2]);
    q[3] = (z[0] - x[2]) / s;
    q[0] = (y[0] + x[1]) / s;
    q[1] = s / 4;
    q[2] = (z[1] + y[2]) / s;
  } else {
    const double s = 2.0 * std::sqrt(1.0 + z[2] - x[0] - y[1]);
    q[3] = (x[1] - y[0]) / s;
    q[0] = (z[0] + x[2]) / s;
    q[1] = (z[1] + y[2]) / s;
    q[2] = s / 4;
  }
}

// The unit quaternion that turns -Z onto the unit direction `d`.
void turnOfMinusZOnto(const double d[3], double q[4]) {
  // From a = (0, 0, -1) to d: axis a x d, w = 1 + a . d, then normalised.
  double t[4] = {d[1], -d[0], 0.0, 1.0 - d[2]};
  const double norm = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2] + t[3] * t[3]);
  for (int i = 0; i < 4; ++i) q[i] = t[i] / norm;
}

void unitFrom(const Vector3& from, const Vector3& to, double d[3]) {
  const double v[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) d[i] = v[i] / length;
}

// Where the file's camera stands and how it looks: the scene's view for a
// 4:3 picture, with its near and far planes around the model.
struct GlbCamera {
  double position[3];
  double rotation[4];
  double yfov, znear, zfar;
  double keyTurn[4], fillTurn[4];  // the lights' directions
};

void storeVec3(JsonWriter& json, const float v[3]) {
  const double d[3] = {v[0], v[1], v[2]};
  json.numbers(d, 3);
}

class GltfBinaryWriter final : public MeshWriter {
 public:
  GltfBinaryWriter(const SceneSettings& settings, OutputStream& out, GlbCarrier* carrier)
      : MeshWriter(settings, out, true), carrier_(carrier) {
#ifdef HUVA_MESHOPT
    compressed_ = settings.compressMesh;
#endif
  }
  ~GltfBinaryWriter() override {
    stopWork();
    if (spill_ != nullptr) std::fclose(spill_);
  }

 protected:
  void checkLimits() override {
    if (compressed_) {
      // The compressed sizes are known at the end, before the first byte.
      if (!strands().empty()) placeCamera();
      return;
    }
    vertexBytes_ = totalVertices() * VERTEX_BYTES;
    binBytes_ = vertexBytes_ + totalTriangles() * TRIANGLE_BYTES;
    // Before the document is made: it could be large itself.
    if (binBytes_ > GLB_LIMIT) throw FormRefusal{std::string(SIZE_LIMIT_TEXT)};
    if (!strands().empty()) placeCamera();
    makeDocument();
    fileBytes_ = 12 + 8 + json_.size() + (strands().empty() ? 0 : 8 + binBytes_);
    if (fileBytes_ > GLB_LIMIT) {
      json_ = {};
      throw FormRefusal{std::string(SIZE_LIMIT_TEXT)};
    }
    if (carrier_ != nullptr) carrier_->prepare(fileBytes_, strands().empty() ? nullptr : &view_);
  }

  void startFile() override {
#ifdef HUVA_MESHOPT
    if (compressed_) {
      spill_ = std::tmpfile();
      if (spill_ == nullptr) throw FormRefusal{std::string(WRITE_ERROR_TEXT)};
      compressor_ = std::make_unique<GlbCompressor>(spill_);
      nextStrand_ = 0;
      return;
    }
#endif
    if (carrier_ != nullptr) carrier_->begin();
    writeHeaders();
    if (!strands().empty()) indices_.start(out(), vertexBytes_);
  }

#ifdef HUVA_MESHOPT
  void startStrandData(const StrandMesh& strand) override {
    if (compressed_) compressor_->startStrand(nextStrand_++, strand.box);
  }
  void endStrandData(const StrandMesh&) override {
    if (compressed_) compressor_->endStrand();
  }
#endif

  void writePart(const MeshPart& part, std::uint64_t firstVertex, std::uint64_t) override {
#ifdef HUVA_MESHOPT
    if (compressed_) {
      compressor_->addPart(part, firstVertex);
      return;
    }
#endif
    encode(part, firstVertex, out(), indices_);
  }

  // The compressed buffer is made in order, on the writer's thread.
  bool encodesElsewhere() const override { return !compressed_; }
  void encodePart(const MeshPart& part, const PartPlace& place, ByteRun& main,
                  ByteRun& later) const override {
    encode(part, place.firstVertex, main, later);
  }
  void writeEncoded(std::string_view main, std::string_view later) override {
    out().write(main);
    indices_.write(later);
  }
  bool partBytes(std::uint64_t& vertex, std::uint64_t& triangle) const override {
    if (compressed_ || carrier_ != nullptr) return false;
    vertex = VERTEX_BYTES;
    triangle = TRIANGLE_BYTES;
    return true;
  }
  // The web page carries the bytes as text, which has no places to write at.
  bool placesParts(PartLayout& layout) const override {
    if (compressed_ || carrier_ != nullptr || strands().empty()) return false;
    layout.vertexBytes = VERTEX_BYTES;
    layout.laterStart = vertexBytes_;
    layout.laterTriangleBytes = TRIANGLE_BYTES;
    return true;
  }

  template <class Run, class IndexRun>
  static void encode(const MeshPart& part, std::uint64_t firstVertex, Run& vertexRun,
                     IndexRun& indexRun) {
    const std::size_t vertices = part.newVertices();
    const std::size_t earlier = part.earlier.size();
    char* at = vertexRun.reserve(vertices * VERTEX_BYTES);
    // Read through locals, which a write through a char pointer cannot
    // change (through the part, its members were loaded again each time).
    const Vec3* positions = part.positions.data();
    const Vec3* normals = part.normals.data();
    const std::size_t count = part.positions.size();
    for (std::size_t i = earlier; i < count; ++i) {
      at = putVec3(at, positions[i]);
      at = putVec3(at, normals[i]);
    }
    vertexRun.commit(vertices * VERTEX_BYTES);
    const std::size_t triangles = part.triangles.size();
    const Triangle* list = part.triangles.data();
    at = indexRun.reserve(triangles * TRIANGLE_BYTES);
    if (earlier == 0) {
      const std::uint32_t base = static_cast<std::uint32_t>(firstVertex);
      for (std::size_t f = 0; f < triangles; ++f) {
        const Triangle& t = list[f];
        at = putU32(at, base + t[0]);
        at = putU32(at, base + t[1]);
        at = putU32(at, base + t[2]);
      }
    } else {
      // The strand's numbers of the earlier vertices and the new ones.
      const std::uint32_t* earlierIds = part.earlier.data();
      const std::uint32_t earlierCount = static_cast<std::uint32_t>(earlier);
      const std::uint32_t newBase = static_cast<std::uint32_t>(firstVertex) - earlierCount;
      for (std::size_t f = 0; f < triangles; ++f) {
        for (std::uint32_t corner : list[f]) {
          at = putU32(at, corner < earlierCount ? earlierIds[corner] : newBase + corner);
        }
      }
    }
    indexRun.commit(triangles * TRIANGLE_BYTES);
  }

  void finishFile() override {
#ifdef HUVA_MESHOPT
    if (compressed_) {
      finishCompressedFile();
      return;
    }
#endif
    if (!strands().empty()) indices_.finish();
  }

  void writeEmptyFile() override {
    makeDocument();
    fileBytes_ = 12 + 8 + json_.size();
    if (carrier_ != nullptr) {
      carrier_->prepare(fileBytes_, nullptr);
      carrier_->begin();
    }
    writeHeaders();
  }

 private:
#ifdef HUVA_MESHOPT
  // The whole compressed file, now that its runs' sizes are known: nothing
  // of it has been written yet, so the limits still come first.
  void finishCompressedFile() {
    if (compressor_->failed() || std::fflush(spill_) != 0) {
      throw FormRefusal{std::string(WRITE_ERROR_TEXT)};
    }
    binBytes_ = compressor_->bytes();
    if (binBytes_ > GLB_LIMIT) throw FormRefusal{std::string(SIZE_LIMIT_TEXT)};
    makeDocument();
    fileBytes_ = 12 + 8 + json_.size() + 8 + binBytes_;
    if (fileBytes_ > GLB_LIMIT) throw FormRefusal{std::string(SIZE_LIMIT_TEXT)};
    if (carrier_ != nullptr) {
      carrier_->prepare(fileBytes_, &view_);
      carrier_->begin();
    }
    writeHeaders();
    std::rewind(spill_);
    std::vector<char> chunk(1 << 20);
    std::size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), spill_)) > 0) {
      out().write(std::string_view(chunk.data(), n));
    }
    const bool failed = std::ferror(spill_) != 0;
    std::fclose(spill_);
    spill_ = nullptr;
    if (failed) throw FormRefusal{std::string(WRITE_ERROR_TEXT)};
  }

  // The compressed primitives, each with three buffer views and three
  // accessors, in the order of their strands.
  const std::vector<CompressedPrimitive>& primitives() const { return compressor_->primitives(); }
#endif

  void writeHeaders() {
    char head[20];
    char* at = head;
    at = putU32(at, 0x46546C67);  // "glTF"
    at = putU32(at, 2);
    at = putU32(at, static_cast<std::uint32_t>(fileBytes_));
    at = putU32(at, static_cast<std::uint32_t>(json_.size()));
    putU32(at, 0x4E4F534A);  // "JSON"
    out().write(std::string_view(head, sizeof head));
    out().write(json_);
    json_ = {};
    if (strands().empty()) return;
    at = head;
    at = putU32(at, static_cast<std::uint32_t>(binBytes_));
    putU32(at, 0x004E4942);  // "BIN\0"
    out().write(std::string_view(head, 8));
  }

  // The scene's view of the model, and the file's camera and lights made
  // from it. Every number must be a finite float32: a model near the limits
  // of float32 puts its camera beyond them, and is refused as its
  // coordinates would be.
  void placeCamera() {
    Framing::Camera c = framing().camera(0.0);
    if (framing().empty()) {
      Framing box;
      const StoredBox& b = modelBox();
      box.takeInSphere({b.min[0], b.min[1], b.min[2], 0.0});
      box.takeInSphere({b.max[0], b.max[1], b.max[2], 0.0});
      c = box.camera(0.0);
    }
    const Vector3 up = Framing::upAxis();
    view_.target[0] = c.lookAt.x;
    view_.target[1] = c.lookAt.y;
    view_.target[2] = c.lookAt.z;
    view_.view[0] = c.view.x;
    view_.view[1] = c.view.y;
    view_.view[2] = c.view.z;
    view_.up[0] = up.x;
    view_.up[1] = up.y;
    view_.up[2] = up.z;
    view_.nearDepth = c.nearDepth;
    view_.widthReach = c.widthReach;
    view_.heightReach = c.heightReach;
    view_.reach = c.reach;
    view_.verticalField = 2.0 * std::atan(0.5 / Framing::FOCAL_LENGTH);

    const double distance = view_.distanceFor(PICTURE_ASPECT);
    for (int i = 0; i < 3; ++i) camera_.position[i] = view_.target[i] - view_.view[i] * distance;
    // A glTF camera looks along its -Z with +Y up: its X is view x up.
    const double* v = view_.view;
    const double* u = view_.up;
    const double x[3] = {v[1] * u[2] - v[2] * u[1], v[2] * u[0] - v[0] * u[2],
                         v[0] * u[1] - v[1] * u[0]};
    const double z[3] = {-v[0], -v[1], -v[2]};
    quaternionOf(x, u, z, camera_.rotation);
    camera_.yfov = view_.verticalField;
    // The nearest point of the model lies at least distance - nearDepth
    // away, the farthest at most distance + nearDepth.
    double span = view_.nearDepth > 0.0 ? view_.nearDepth : 0.0;
    if (!(distance - span > 0.0)) span = distance / 2;
    camera_.znear = (distance - span) / 2;
    camera_.zfar = 2.0 * (distance + span);
    if (!(camera_.znear > 0.0)) {
      // A model without extent: a point of radius 0.
      camera_.znear = 0.5;
      camera_.zfar = 2.0;
    }
    double key[3], fill[3];
    unitFrom(c.keyLight, c.lookAt, key);
    unitFrom(c.fillLight, c.lookAt, fill);
    turnOfMinusZOnto(key, camera_.keyTurn);
    turnOfMinusZOnto(fill, camera_.fillTurn);

    // A camera beyond float32's range is refused as coordinates beyond it
    // are; within it, its numbers are rounded to what the file's reader
    // will hold, and the planes must still lie in front of it, apart.
    const bool within = fitsFloat32(camera_.position[0]) && fitsFloat32(camera_.position[1]) &&
                        fitsFloat32(camera_.position[2]) && fitsFloat32(camera_.zfar);
    if (!within) throw FormRefusal{std::string(COORDINATE_LIMIT_TEXT)};
    for (double& p : camera_.position) p = asStored(p);
    camera_.znear = asStored(camera_.znear);
    camera_.zfar = asStored(camera_.zfar);
    if (!(camera_.znear > 0.0 && camera_.zfar > camera_.znear)) {
      throw FormRefusal{std::string(COORDINATE_LIMIT_TEXT)};
    }
  }

  void makeDocument() {
    JsonWriter json;
    json.beginObject();
    json.key("asset");
    json.beginObject();
    json.member("version", "2.0");
    json.member("generator", "HUVA " + std::string(HUVA_VERSION));
    json.endObject();
    const bool filled = !strands().empty();
    if (filled) writeLights(json);
    json.memberInteger("scene", 0);
    writeScenes(json);
    if (filled) {
      writeNodes(json);
      writeMaterials(json);
      writeGeometry(json);
      writeCameras(json);
    }
    json.endObject();
    json_ = std::move(json.text());
    while (json_.size() % 4 != 0) json_ += ' ';
  }

  void writeLights(JsonWriter& json) {
    json.key("extensionsUsed");
    json.beginArray();
    json.string("KHR_lights_punctual");
    if (compressed_) {
      json.string("KHR_mesh_quantization");
      json.string("EXT_meshopt_compression");
    }
    json.endArray();
    if (compressed_) {
      json.key("extensionsRequired");
      json.beginArray();
      json.string("KHR_mesh_quantization");
      json.string("EXT_meshopt_compression");
      json.endArray();
    }
    json.key("extensions");
    json.beginObject();
    json.key("KHR_lights_punctual");
    json.beginObject();
    json.key("lights");
    json.beginArray();
    const struct {
      const char* name;
      double lux;
    } lights[] = {{"Key light", KEY_LUX}, {"Fill light", FILL_SHARE * KEY_LUX}};
    for (const auto& light : lights) {
      json.beginObject();
      json.member("name", light.name);
      json.member("type", "directional");
      const double white[3] = {1, 1, 1};
      json.key("color");
      json.numbers(white, 3);
      json.memberNumber("intensity", light.lux);
      json.endObject();
    }
    json.endArray();
    json.endObject();
    json.endObject();
  }

  void writeScenes(JsonWriter& json) {
    json.key("scenes");
    json.beginArray();
    json.beginObject();
    json.member("name", settings().objectName);
    if (!strands().empty()) {
      json.key("nodes");
      json.beginArray();
      for (int i = 0; i < FIRST_STRAND_NODE; ++i) json.integer(i);
      json.endArray();
    }
    json.endObject();
    json.endArray();
  }

  // The model, the camera, the two lights, then one node per strand.
  static constexpr int FIRST_STRAND_NODE = 4;

  void writeNodes(JsonWriter& json) {
    const std::vector<StrandMesh>& list = strands();
    json.key("nodes");
    json.beginArray();
    json.beginObject();
    json.member("name", settings().objectName);
    json.key("children");
    json.beginArray();
    for (std::size_t i = 0; i < list.size(); ++i) json.integer(FIRST_STRAND_NODE + i);
    json.endArray();
    json.endObject();

    json.beginObject();
    json.member("name", "Camera");
    json.memberInteger("camera", 0);
    json.key("rotation");
    json.numbers(camera_.rotation, 4);
    json.key("translation");
    json.numbers(camera_.position, 3);
    json.endObject();

    const double* turns[2] = {camera_.keyTurn, camera_.fillTurn};
    const char* names[2] = {"Key light", "Fill light"};
    for (int light = 0; light < 2; ++light) {
      json.beginObject();
      json.member("name", names[light]);
      json.key("rotation");
      json.numbers(turns[light], 4);
      json.key("extensions");
      json.beginObject();
      json.key("KHR_lights_punctual");
      json.beginObject();
      json.memberInteger("light", light);
      json.endObject();
      json.endObject();
      json.endObject();
    }

    for (std::size_t i = 0; i < list.size(); ++i) {
      json.beginObject();
      json.member("name", strandName(list[i]));
      json.memberInteger("mesh", i);
#ifdef HUVA_MESHOPT
      if (compressed_) {
        // The quantized positions turned back into the model's numbers.
        const Quantization q = quantizationOf(list[i].box);
        double translation[3], scale[3];
        for (int a = 0; a < 3; ++a) {
          translation[a] = asStored(q.translation[a]);
          scale[a] = asStored(q.scale[a]);
        }
        json.key("translation");
        json.numbers(translation, 3);
        json.key("scale");
        json.numbers(scale, 3);
      }
#endif
      json.endObject();
    }
    json.endArray();
  }

  // YourTexture for every strand; under /e one material per palette colour
  // the strands use (YourTexture_1 to _8, as the POV-Ray forms name them),
  // in the order they first appear.
  void writeMaterials(JsonWriter& json) {
    const std::vector<StrandMesh>& list = strands();
    materialOf_.assign(list.size(), 0);
    json.key("materials");
    json.beginArray();
    if (!settings().strandColours) {
      writeMaterial(json, "YourTexture", HOUSE_COLOUR);
      json.endArray();
      return;
    }
    int materialOfSlot[PALETTE_SIZE];
    std::fill(std::begin(materialOfSlot), std::end(materialOfSlot), -1);
    int materials = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const int slot = paletteSlot(strandColourKey(settings(), list[i].number));
      if (materialOfSlot[slot] < 0) {
        materialOfSlot[slot] = materials++;
        const PaletteColour& c = paletteColour(slot);
        const double colour[3] = {linearOf(c.red), linearOf(c.green), linearOf(c.blue)};
        writeMaterial(json, "YourTexture_" + std::to_string(slot + 1), colour);
      }
      materialOf_[i] = static_cast<std::uint64_t>(materialOfSlot[slot]);
    }
    json.endArray();
  }

  static void writeMaterial(JsonWriter& json, const std::string& name, const double colour[3]) {
    json.beginObject();
    json.member("name", name);
    json.key("pbrMetallicRoughness");
    json.beginObject();
    const double factor[4] = {colour[0], colour[1], colour[2], 1};
    json.key("baseColorFactor");
    json.numbers(factor, 4);
    json.memberInteger("metallicFactor", 0);
    json.memberNumber("roughnessFactor", 0.3);
    json.endObject();
    json.endObject();
  }

  // The meshes, the buffer, its views and the accessors: of the plain runs,
  // or of the compressed primitives.
  void writeGeometry(JsonWriter& json) {
#ifdef HUVA_MESHOPT
    if (compressed_) {
      writeCompressedMeshes(json);
      writeCompressedBuffers(json);
      writeCompressedBufferViews(json);
      writeCompressedAccessors(json);
      return;
    }
#endif
    writeMeshes(json);
    writeBuffers(json);
    writeBufferViews(json);
    writeAccessors(json);
  }

  // A primitive of triangles whose positions, normals and indices are the
  // accessors `first`, `first` + 1 and `first` + 2.
  void writePrimitive(JsonWriter& json, std::uint64_t first, std::uint64_t material) {
    json.beginObject();
    json.key("attributes");
    json.beginObject();
    json.memberInteger("POSITION", first);
    json.memberInteger("NORMAL", first + 1);
    json.endObject();
    json.memberInteger("indices", first + 2);
    json.memberInteger("material", material);
    json.memberInteger("mode", 4);
    json.endObject();
  }

  void writeMeshes(JsonWriter& json) {
    const std::vector<StrandMesh>& list = strands();
    json.key("meshes");
    json.beginArray();
    for (std::size_t i = 0; i < list.size(); ++i) {
      json.beginObject();
      json.member("name", strandName(list[i]));
      json.key("primitives");
      json.beginArray();
      writePrimitive(json, 3 * i, materialOf_[i]);
      json.endArray();
      json.endObject();
    }
    json.endArray();
  }

#ifdef HUVA_MESHOPT
  void writeCompressedMeshes(JsonWriter& json) {
    const std::vector<StrandMesh>& list = strands();
    const std::vector<CompressedPrimitive>& all = primitives();
    json.key("meshes");
    json.beginArray();
    std::size_t next = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      json.beginObject();
      json.member("name", strandName(list[i]));
      json.key("primitives");
      json.beginArray();
      for (; next < all.size() && all[next].strand == i; ++next) {
        writePrimitive(json, 3 * next, materialOf_[i]);
      }
      json.endArray();
      json.endObject();
    }
    json.endArray();
  }

  // The compressed chunk, and the buffer the decoder fills (it has no bytes
  // in the file).
  void writeCompressedBuffers(JsonWriter& json) {
    json.key("buffers");
    json.beginArray();
    json.beginObject();
    json.memberInteger("byteLength", binBytes_);
    json.endObject();
    std::uint64_t decoded = 0;
    for (const CompressedPrimitive& p : primitives()) decoded += decodedBytes(p);
    json.beginObject();
    json.memberInteger("byteLength", decoded);
    json.key("extensions");
    json.beginObject();
    json.key("EXT_meshopt_compression");
    json.beginObject();
    json.key("fallback");
    json.boolean(true);
    json.endObject();
    json.endObject();
    json.endObject();
    json.endArray();
  }

  static std::uint64_t indexBytes(const CompressedPrimitive& p) {
    return (std::uint64_t{p.indices} * 2 + 3) / 4 * 4;
  }
  static std::uint64_t decodedBytes(const CompressedPrimitive& p) {
    return std::uint64_t{p.vertices} * (8 + 4) + indexBytes(p);
  }

  void writeCompressedBufferViews(JsonWriter& json) {
    json.key("bufferViews");
    json.beginArray();
    std::uint64_t at = 0;
    for (const CompressedPrimitive& p : primitives()) {
      const struct {
        const CompressedRun& run;
        std::uint64_t stride, count, length;
        const char* mode;
        int target;
      } views[3] = {{p.positions, 8, p.vertices, std::uint64_t{p.vertices} * 8, "ATTRIBUTES", 34962},
                    {p.normals, 4, p.vertices, std::uint64_t{p.vertices} * 4, "ATTRIBUTES", 34962},
                    {p.triangles, 2, p.indices, std::uint64_t{p.indices} * 2, "TRIANGLES", 34963}};
      for (const auto& v : views) {
        json.beginObject();
        json.memberInteger("buffer", 1);
        json.memberInteger("byteOffset", at);
        json.memberInteger("byteLength", v.length);
        if (v.target == 34962) json.memberInteger("byteStride", v.stride);
        json.memberInteger("target", v.target);
        json.key("extensions");
        json.beginObject();
        json.key("EXT_meshopt_compression");
        json.beginObject();
        json.memberInteger("buffer", 0);
        json.memberInteger("byteOffset", v.run.offset);
        json.memberInteger("byteLength", v.run.length);
        json.memberInteger("byteStride", v.stride);
        json.memberInteger("count", v.count);
        json.member("mode", v.mode);
        json.endObject();
        json.endObject();
        json.endObject();
        at += (v.length + 3) / 4 * 4;
      }
    }
    json.endArray();
  }

  // Positions as unsigned 16-bit numbers, normals as normalized bytes
  // (KHR_mesh_quantization), indices of 16 bits.
  void writeCompressedAccessors(JsonWriter& json) {
    json.key("accessors");
    json.beginArray();
    std::uint64_t view = 0;
    for (const CompressedPrimitive& p : primitives()) {
      json.beginObject();
      json.memberInteger("bufferView", view);
      json.memberInteger("componentType", 5123);
      json.memberInteger("count", p.vertices);
      json.member("type", "VEC3");
      const double low[3] = {static_cast<double>(p.low[0]), static_cast<double>(p.low[1]),
                             static_cast<double>(p.low[2])};
      const double high[3] = {static_cast<double>(p.high[0]), static_cast<double>(p.high[1]),
                              static_cast<double>(p.high[2])};
      json.key("min");
      json.numbers(low, 3);
      json.key("max");
      json.numbers(high, 3);
      json.endObject();
      json.beginObject();
      json.memberInteger("bufferView", view + 1);
      json.memberInteger("componentType", 5120);
      json.key("normalized");
      json.boolean(true);
      json.memberInteger("count", p.vertices);
      json.member("type", "VEC3");
      json.endObject();
      json.beginObject();
      json.memberInteger("bufferView", view + 2);
      json.memberInteger("componentType", 5123);
      json.memberInteger("count", p.indices);
      json.member("type", "SCALAR");
      json.endObject();
      view += 3;
    }
    json.endArray();
  }
#endif

  void writeBuffers(JsonWriter& json) {
    json.key("buffers");
    json.beginArray();
    json.beginObject();
    json.memberInteger("byteLength", binBytes_);
    json.endObject();
    json.endArray();
  }

  // Each strand's vertices (interleaved positions and normals) and its
  // indices, which follow all the vertices.
  void writeBufferViews(JsonWriter& json) {
    const std::vector<StrandMesh>& list = strands();
    json.key("bufferViews");
    json.beginArray();
    std::uint64_t vertexAt = 0, indexAt = vertexBytes_;
    for (const StrandMesh& strand : list) {
      json.beginObject();
      json.memberInteger("buffer", 0);
      json.memberInteger("byteOffset", vertexAt);
      json.memberInteger("byteLength", strand.vertices * VERTEX_BYTES);
      json.memberInteger("byteStride", VERTEX_BYTES);
      json.memberInteger("target", 34962);
      json.endObject();
      json.beginObject();
      json.memberInteger("buffer", 0);
      json.memberInteger("byteOffset", indexAt);
      json.memberInteger("byteLength", strand.triangles * TRIANGLE_BYTES);
      json.memberInteger("target", 34963);
      json.endObject();
      vertexAt += strand.vertices * VERTEX_BYTES;
      indexAt += strand.triangles * TRIANGLE_BYTES;
    }
    json.endArray();
  }

  void writeAccessors(JsonWriter& json) {
    const std::vector<StrandMesh>& list = strands();
    json.key("accessors");
    json.beginArray();
    for (std::size_t i = 0; i < list.size(); ++i) {
      json.beginObject();
      json.memberInteger("bufferView", 2 * i);
      json.memberInteger("componentType", 5126);
      json.memberInteger("count", list[i].vertices);
      json.member("type", "VEC3");
      json.key("min");
      storeVec3(json, list[i].box.min);
      json.key("max");
      storeVec3(json, list[i].box.max);
      json.endObject();
      json.beginObject();
      json.memberInteger("bufferView", 2 * i);
      json.memberInteger("byteOffset", 12);
      json.memberInteger("componentType", 5126);
      json.memberInteger("count", list[i].vertices);
      json.member("type", "VEC3");
      json.endObject();
      json.beginObject();
      json.memberInteger("bufferView", 2 * i + 1);
      json.memberInteger("componentType", 5125);
      json.memberInteger("count", list[i].triangles * 3);
      json.member("type", "SCALAR");
      json.endObject();
    }
    json.endArray();
  }

  void writeCameras(JsonWriter& json) {
    json.key("cameras");
    json.beginArray();
    json.beginObject();
    json.member("name", "Camera");
    json.member("type", "perspective");
    json.key("perspective");
    json.beginObject();
    json.memberNumber("aspectRatio", asStored(PICTURE_ASPECT));
    json.memberNumber("yfov", asStored(camera_.yfov));
    json.memberNumber("znear", camera_.znear);
    json.memberNumber("zfar", camera_.zfar);
    json.endObject();
    json.endObject();
    json.endArray();
  }

  std::string strandName(const StrandMesh& strand) const {
    return settings().objectName + "_" + strandLabel(settings(), strand.number);
  }

  GlbCarrier* carrier_;
  bool compressed_ = false;  // --compress
  std::FILE* spill_ = nullptr;  // the compressed runs, until their sizes are known
#ifdef HUVA_MESHOPT
  std::unique_ptr<GlbCompressor> compressor_;
  std::size_t nextStrand_ = 0;
#endif
  SceneView view_;
  GlbCamera camera_{};
  std::string json_;
  std::uint64_t binBytes_ = 0;
  std::uint64_t vertexBytes_ = 0;
  std::uint64_t fileBytes_ = 0;
  LaterRegion indices_;
  std::vector<std::uint64_t> materialOf_;  // each listed strand's material
};

}  // namespace

std::unique_ptr<SceneWriter> makeGltfBinaryWriter(const SceneSettings& settings,
                                                  OutputStream& out, GlbCarrier* carrier) {
  return std::make_unique<GltfBinaryWriter>(settings, out, carrier);
}

std::unique_ptr<SceneWriter> makeGltfBinaryWriter(const SceneSettings& settings,
                                                  OutputStream& out) {
  return onOwnThread(makeGltfBinaryWriter(settings, out, nullptr), out);
}

}  // namespace huva
