// Binary glTF 2.0 (.glb): one mesh per strand under a node named after the
// model and the strand's number, all under one node named after the model,
// with a material of YourTexture's colour, a camera framed on the model and
// a directional light, so that a viewer shows the model as it opens.
//
// The file is written by hand rather than with a glTF library: the libraries
// build the whole document and its buffer in memory, while a dot file may
// hold millions of dots. Here the measuring pass gives every strand's counts
// and bounds, the JSON chunk is made from them alone, and the binary chunk
// streams out part by part in constant memory: the vertices of all strands
// (position and normal interleaved, 24 bytes), then their indices (32 bits),
// each strand one run of each.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "forms/mesh_writer.h"
#include "scene/palette.h"
#include "version.h"

namespace huva {
namespace {

constexpr std::uint64_t GLB_LIMIT = 0xFFFFFFFFull;  // the header's 32-bit length
constexpr std::uint32_t VERTEX_BYTES = 24;
constexpr std::uint32_t TRIANGLE_BYTES = 12;

constexpr std::string_view SIZE_LIMIT_TEXT =
    "\nSorry, the mesh would be larger than the 4 GiB a .glb file can hold; a lower fineness "
    "(/r) makes it smaller\n";

// YourTexture's colour, the numbers of the POV-Ray forms' declaration. POV-Ray
// 3.7 under assumed_gamma 1.0 reads them as linear values, as glTF's base
// colour is, so they are written as they are.
constexpr std::string_view YOUR_TEXTURE_COLOUR = "0.556863,0.419608,0.137255";
constexpr std::string_view MATERIAL_FINISH = ",1],\"metallicFactor\":0,\"roughnessFactor\":0.3}}";

// An 8-bit sRGB value as glTF's linear base colour.
double linearOf(std::uint8_t srgb) {
  const double v = srgb / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The light shines from above, the left and the front: -Z turned onto the
// direction (0.4, -0.6, -0.7), normalised.
constexpr std::string_view LIGHTS =
    "\"extensionsUsed\":[\"KHR_lights_punctual\"],"
    "\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[{\"name\":\"Light\","
    "\"type\":\"directional\",\"color\":[1,1,1],\"intensity\":3}]}}";

constexpr double CAMERA_FIELD = 0.8;  // vertical field of view, radians

void appendNumber(std::string& json, double v) {
  char text[32];
  // The shortest text that reads back as the same double: a float32 value
  // given as a double is therefore written exactly.
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  json.append(text, r.ptr);
}

void appendInteger(std::string& json, std::uint64_t v) {
  char text[24];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  json.append(text, r.ptr);
}

// The length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8Length(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  std::size_t n;
  std::uint32_t code;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b(i) & 0x3F);
  }
  if ((n == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
      (n == 4 && (code < 0x10000 || code > 0x10FFFF))) {
    return 0;
  }
  return n;
}

// A JSON string of `text`; bytes that are not UTF-8 become U+FFFD.
void appendString(std::string& json, std::string_view text) {
  json += '"';
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    const std::size_t n = utf8Length(text);
    if (n == 0) {
      json += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20) {
      static constexpr char HEX[] = "0123456789abcdef";
      json += "\\u00";
      json += HEX[c >> 4];
      json += HEX[c & 15];
    } else {
      json.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  json += '"';
}

void appendVec3(std::string& json, const float v[3]) {
  json += '[';
  for (int i = 0; i < 3; ++i) {
    if (i > 0) json += ',';
    appendNumber(json, static_cast<double>(v[i]));
  }
  json += ']';
}

class GltfBinaryWriter final : public MeshWriter {
 public:
  GltfBinaryWriter(const SceneSettings& settings, OutputStream& out)
      : MeshWriter(settings, out, true) {}

 protected:
  void checkLimits() override {
    vertexBytes_ = totalVertices() * VERTEX_BYTES;
    binBytes_ = vertexBytes_ + totalTriangles() * TRIANGLE_BYTES;
    // Before the document is made: it could be large itself.
    if (binBytes_ > GLB_LIMIT) throw FormRefusal{std::string(SIZE_LIMIT_TEXT)};
    makeDocument();
    padJson();
    fileBytes_ = 12 + 8 + json_.size() + (strands().empty() ? 0 : 8 + binBytes_);
    if (fileBytes_ > GLB_LIMIT) {
      json_ = {};
      throw FormRefusal{std::string(SIZE_LIMIT_TEXT)};
    }
  }

  void startFile() override {
    writeHeaders();
    if (!strands().empty()) indices_.start(out(), vertexBytes_);
  }

  void writePart(const MeshPart& part, std::uint64_t firstVertex, std::uint64_t) override {
    const std::size_t vertices = part.newVertices();
    const std::size_t earlier = part.earlier.size();
    char* at = out().reserve(vertices * VERTEX_BYTES);
    for (std::size_t i = earlier; i < part.positions.size(); ++i) {
      at = putVec3(at, part.positions[i]);
      at = putVec3(at, part.normals[i]);
    }
    out().commit(vertices * VERTEX_BYTES);
    const std::size_t triangles = part.triangles.size();
    at = indices_.reserve(triangles * TRIANGLE_BYTES);
    if (earlier == 0) {
      const std::uint32_t base = static_cast<std::uint32_t>(firstVertex);
      for (const auto& t : part.triangles) {
        at = putU32(at, base + t[0]);
        at = putU32(at, base + t[1]);
        at = putU32(at, base + t[2]);
      }
    } else {
      for (const auto& t : part.triangles) {
        for (std::uint32_t corner : t) {
          at = putU32(at, static_cast<std::uint32_t>(vertexNumber(part, corner, firstVertex)));
        }
      }
    }
    indices_.commit(triangles * TRIANGLE_BYTES);
  }

  void finishFile() override {
    if (!strands().empty()) indices_.finish();
  }

  void writeEmptyFile() override {
    makeDocument();
    padJson();
    fileBytes_ = 12 + 8 + json_.size();
    writeHeaders();
  }

 private:
  void padJson() {
    while (json_.size() % 4 != 0) json_ += ' ';
  }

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

  void makeDocument() {
    const std::string& name = settings().objectName;
    const std::vector<StrandMesh>& list = strands();
    json_ = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"HUVA ";
    json_ += HUVA_VERSION;
    json_ += "\"},";
    if (!list.empty()) {
      json_ += LIGHTS;
      json_ += ',';
    }
    json_ += "\"scene\":0,\"scenes\":[{\"name\":";
    appendString(json_, name);
    if (list.empty()) {
      json_ += "}]}";
      return;
    }
    json_ += ",\"nodes\":[0,1,2]}],";

    // Nodes: the model, the camera, the light, then one per strand.
    json_ += "\"nodes\":[{\"name\":";
    appendString(json_, name);
    json_ += ",\"children\":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) json_ += ',';
      appendInteger(json_, 3 + i);
    }
    json_ += "]},";
    appendCamera();
    json_ += ",{\"name\":\"Light\",\"rotation\":";
    appendLightTurn();
    json_ += ",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}}";
    for (std::size_t i = 0; i < list.size(); ++i) {
      json_ += ",{\"name\":";
      appendString(json_, strandName(list[i]));
      json_ += ",\"mesh\":";
      appendInteger(json_, i);
      json_ += '}';
    }
    json_ += "],";

    appendMaterials();
    json_ += ",\"meshes\":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) json_ += ',';
      json_ += "{\"name\":";
      appendString(json_, strandName(list[i]));
      json_ += ",\"primitives\":[{\"attributes\":{\"POSITION\":";
      appendInteger(json_, 3 * i);
      json_ += ",\"NORMAL\":";
      appendInteger(json_, 3 * i + 1);
      json_ += "},\"indices\":";
      appendInteger(json_, 3 * i + 2);
      json_ += ",\"material\":";
      appendInteger(json_, materialOf_[i]);
      json_ += ",\"mode\":4}]}";
    }
    json_ += "],\"buffers\":[{\"byteLength\":";
    appendInteger(json_, binBytes_);
    json_ += "}],\"bufferViews\":[";
    std::uint64_t vertexAt = 0, indexAt = vertexBytes_;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) json_ += ',';
      json_ += "{\"buffer\":0,\"byteOffset\":";
      appendInteger(json_, vertexAt);
      json_ += ",\"byteLength\":";
      appendInteger(json_, list[i].vertices * VERTEX_BYTES);
      json_ += ",\"byteStride\":24,\"target\":34962},{\"buffer\":0,\"byteOffset\":";
      appendInteger(json_, indexAt);
      json_ += ",\"byteLength\":";
      appendInteger(json_, list[i].triangles * TRIANGLE_BYTES);
      json_ += ",\"target\":34963}";
      vertexAt += list[i].vertices * VERTEX_BYTES;
      indexAt += list[i].triangles * TRIANGLE_BYTES;
    }
    json_ += "],\"accessors\":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) json_ += ',';
      const std::string view = std::to_string(2 * i);
      json_ += "{\"bufferView\":" + view + ",\"componentType\":5126,\"count\":";
      appendInteger(json_, list[i].vertices);
      json_ += ",\"type\":\"VEC3\",\"min\":";
      appendVec3(json_, list[i].box.min);
      json_ += ",\"max\":";
      appendVec3(json_, list[i].box.max);
      json_ += "},{\"bufferView\":" + view + ",\"byteOffset\":12,\"componentType\":5126,\"count\":";
      appendInteger(json_, list[i].vertices);
      json_ += ",\"type\":\"VEC3\"},{\"bufferView\":" + std::to_string(2 * i + 1) +
               ",\"componentType\":5125,\"count\":";
      appendInteger(json_, list[i].triangles * 3);
      json_ += ",\"type\":\"SCALAR\"}";
    }
    json_ += "],\"cameras\":[{\"name\":\"Camera\",\"type\":\"perspective\",\"perspective\":{";
    json_ += "\"yfov\":";
    appendNumber(json_, CAMERA_FIELD);
    json_ += ",\"znear\":";
    appendNumber(json_, zNear_);
    json_ += ",\"zfar\":";
    appendNumber(json_, zFar_);
    json_ += "}}]}";
  }

  // YourTexture for every strand; under /e one material per palette colour
  // the strands use (YourTexture_1 to _8, as the POV-Ray forms name them),
  // in the order they first appear.
  void appendMaterials() {
    const std::vector<StrandMesh>& list = strands();
    materialOf_.assign(list.size(), 0);
    json_ += "\"materials\":[";
    if (!settings().strandColours) {
      json_ += "{\"name\":\"YourTexture\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[";
      json_ += YOUR_TEXTURE_COLOUR;
      json_ += MATERIAL_FINISH;
      json_ += ']';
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
        if (materialOfSlot[slot] > 0) json_ += ',';
        json_ += "{\"name\":\"YourTexture_" + std::to_string(slot + 1) +
                 "\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[";
        appendNumber(json_, linearOf(c.red));
        json_ += ',';
        appendNumber(json_, linearOf(c.green));
        json_ += ',';
        appendNumber(json_, linearOf(c.blue));
        json_ += MATERIAL_FINISH;
      }
      materialOf_[i] = static_cast<std::uint64_t>(materialOfSlot[slot]);
    }
    json_ += ']';
  }

  std::string strandName(const StrandMesh& strand) const {
    return settings().objectName + "_" + std::to_string(strand.number);
  }

  // Looks down -Z at the model's middle from far enough that the sphere
  // around its box fills the field of view.
  void appendCamera() {
    const StoredBox& box = modelBox();
    double centre[3], halfDiagonal = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double lo = box.min[i], hi = box.max[i];
      centre[i] = lo / 2 + hi / 2;
      halfDiagonal += (hi / 2 - lo / 2) * (hi / 2 - lo / 2);
    }
    double radius = std::sqrt(halfDiagonal);
    if (!(radius > 0.0)) radius = 1.0;
    const double distance = 1.1 * radius / std::sin(CAMERA_FIELD / 2);
    zNear_ = (distance - radius) / 2;
    zFar_ = 2 * (distance + radius);
    json_ += "{\"name\":\"Camera\",\"camera\":0,\"translation\":[";
    appendNumber(json_, centre[0]);
    json_ += ',';
    appendNumber(json_, centre[1]);
    json_ += ',';
    appendNumber(json_, centre[2] + distance);
    json_ += "]}";
  }

  // The unit quaternion that turns -Z onto the light's direction.
  void appendLightTurn() {
    double d[3] = {0.4, -0.6, -0.7};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& c : d) c /= length;
    // From a = (0, 0, -1) to d: axis a x d, w = 1 + a . d, then normalised.
    double q[4] = {d[1], -d[0], 0.0, 1.0 - d[2]};
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    json_ += '[';
    for (int i = 0; i < 4; ++i) {
      if (i > 0) json_ += ',';
      appendNumber(json_, q[i] / norm);
    }
    json_ += ']';
  }

  std::string json_;
  std::uint64_t binBytes_ = 0;
  std::uint64_t vertexBytes_ = 0;
  std::uint64_t fileBytes_ = 0;
  double zNear_ = 0.0, zFar_ = 0.0;
  LaterRegion indices_;
  std::vector<std::uint64_t> materialOf_;  // each listed strand's material
};

}  // namespace

std::unique_ptr<SceneWriter> makeGltfBinaryWriter(const SceneSettings& settings,
                                                  OutputStream& out) {
  return std::make_unique<GltfBinaryWriter>(settings, out);
}

}  // namespace huva
