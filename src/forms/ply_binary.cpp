// Binary little-endian PLY (.ply): every vertex with its position and smooth
// normal, then every triangle as a list of three vertex numbers.
//
// Written by hand rather than with a PLY library, which would hold the mesh
// in memory: the header's two counts come from the measuring pass, the
// vertices stream out in their run and the faces in theirs, part by part.

#include <cstdint>
#include <string>

#include "forms/mesh_writer.h"
#include "scene/writer_thread.h"
#include "scene/palette.h"
#include "version.h"

namespace huva {
namespace {

constexpr std::uint32_t VERTEX_BYTES = 24;           // position and normal
constexpr std::uint32_t COLOURED_VERTEX_BYTES = 27;  // and red, green, blue under /e
constexpr std::uint32_t FACE_BYTES = 13;             // a count byte, three 32-bit vertex numbers
constexpr std::uint64_t VERTEX_LIMIT = 0x7FFFFFFF;   // the faces' vertex numbers are "int"

constexpr std::string_view VERTEX_LIMIT_TEXT =
    "\nSorry, the mesh would have more than the 2147483647 vertices a .ply file can number; a "
    "lower fineness (/r) makes it smaller\n";

// The model's name in a header comment: printable ASCII only.
std::string commentName(const std::string& name) {
  std::string text;
  for (char c : name) text += c >= 0x20 && c < 0x7F ? c : '_';
  return text;
}

class PlyBinaryWriter final : public MeshWriter {
 public:
  PlyBinaryWriter(const SceneSettings& settings, OutputStream& out)
      : MeshWriter(settings, out, false),
        coloured_(settings.strandColours),
        vertexBytes_(coloured_ ? COLOURED_VERTEX_BYTES : VERTEX_BYTES) {}
  ~PlyBinaryWriter() override { stopWork(); }

 protected:
  void checkLimits() override {
    if (totalVertices() > VERTEX_LIMIT) throw FormRefusal{std::string(VERTEX_LIMIT_TEXT)};
  }

  void startFile() override {
    writeHeader(totalVertices(), totalTriangles());
    if (totalTriangles() > 0) faces_.start(out(), totalVertices() * vertexBytes_);
  }

  void writePart(const MeshPart& part, std::uint64_t firstVertex,
                 std::uint64_t fileVertex) override {
    encode(part, firstVertex, fileVertex, partTag(), out(), faces_);
  }

  bool encodesElsewhere() const override { return true; }
  void encodePart(const MeshPart& part, const PartPlace& place, ByteRun& main,
                  ByteRun& later) const override {
    encode(part, place.firstVertex, place.fileVertex, place.tag, main, later);
  }
  void writeEncoded(std::string_view main, std::string_view later) override {
    out().write(main);
    faces_.write(later);
  }
  bool partBytes(std::uint64_t& vertex, std::uint64_t& triangle) const override {
    vertex = vertexBytes_;
    triangle = FACE_BYTES;
    return true;
  }
  bool placesParts(PartLayout& layout) const override {
    layout.vertexBytes = vertexBytes_;
    layout.laterStart = totalVertices() * vertexBytes_;
    layout.laterTriangleBytes = FACE_BYTES;
    return true;
  }
  // Under /e every vertex carries its strand's palette colour, 8-bit sRGB.
  std::uint32_t partTag() override {
    if (!coloured_) return 0;
    const PaletteColour& colour =
        paletteColour(paletteSlot(strandColourKey(settings(), strandNumber())));
    return static_cast<std::uint32_t>(colour.red) | static_cast<std::uint32_t>(colour.green) << 8 |
           static_cast<std::uint32_t>(colour.blue) << 16;
  }

 private:
  // The part's vertices into `vertexRun`, its faces into `faceRun`; `colour`
  // is partTag()'s.
  template <class Run, class FaceRun>
  void encode(const MeshPart& part, std::uint64_t firstVertex, std::uint64_t fileVertex,
              std::uint32_t colour, Run& vertexRun, FaceRun& faceRun) const {
    const std::size_t vertices = part.newVertices();
    const std::size_t earlier = part.earlier.size();
    char* at = vertexRun.reserve(vertices * vertexBytes_);
    const char red = static_cast<char>(colour), green = static_cast<char>(colour >> 8),
               blue = static_cast<char>(colour >> 16);
    // The part's arrays are read through locals: written through a char
    // pointer, which may alias anything, their members were loaded again
    // for every corner.
    const Vec3* positions = part.positions.data();
    const Vec3* normals = part.normals.data();
    const std::size_t count = part.positions.size();
    for (std::size_t i = earlier; i < count; ++i) {
      at = putVec3(at, positions[i]);
      at = putVec3(at, normals[i]);
      if (coloured_) {
        *at++ = red;
        *at++ = green;
        *at++ = blue;
      }
    }
    vertexRun.commit(vertices * vertexBytes_);
    const Triangle* triangles = part.triangles.data();
    const std::size_t faces = part.triangles.size();
    at = faceRun.reserve(faces * FACE_BYTES);
    if (earlier == 0) {
      const std::uint32_t base = static_cast<std::uint32_t>(fileVertex);
      for (std::size_t f = 0; f < faces; ++f) {
        const Triangle& t = triangles[f];
        *at++ = 3;
        at = putU32(at, base + t[0]);
        at = putU32(at, base + t[1]);
        at = putU32(at, base + t[2]);
      }
    } else {
      // The file's numbers of the earlier vertices and of the new ones,
      // modulo 2^32 as the faces store them.
      const std::uint32_t* earlierIds = part.earlier.data();
      const std::uint32_t earlierCount = static_cast<std::uint32_t>(earlier);
      const std::uint32_t strandStart = static_cast<std::uint32_t>(fileVertex - firstVertex);
      const std::uint32_t newBase = static_cast<std::uint32_t>(fileVertex) - earlierCount;
      for (std::size_t f = 0; f < faces; ++f) {
        const Triangle& t = triangles[f];
        *at++ = 3;
        for (std::uint32_t corner : t) {
          at = putU32(at, corner < earlierCount ? strandStart + earlierIds[corner]
                                                : newBase + corner);
        }
      }
    }
    faceRun.commit(part.triangles.size() * FACE_BYTES);
  }

 protected:
  void finishFile() override {
    if (totalTriangles() > 0) faces_.finish();
  }

  void writeEmptyFile() override { writeHeader(0, 0); }

 private:
  void writeHeader(std::uint64_t vertices, std::uint64_t faces) {
    std::string header =
        "ply\nformat binary_little_endian 1.0\ncomment HUVA " + std::string(HUVA_VERSION) +
        " model " + commentName(settings().objectName) + "\nelement vertex " +
        std::to_string(vertices) +
        "\nproperty float x\nproperty float y\nproperty float z\n"
        "property float nx\nproperty float ny\nproperty float nz\n" +
        std::string(coloured_ ? "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                              : "") +
        "element face " + std::to_string(faces) +
        "\nproperty list uchar int vertex_indices\nend_header\n";
    out().write(header);
  }

  bool coloured_;
  std::uint32_t vertexBytes_;
  LaterRegion faces_;
};

}  // namespace

std::unique_ptr<SceneWriter> makePlyBinaryWriter(const SceneSettings& settings, OutputStream& out) {
  return onOwnThread(std::make_unique<PlyBinaryWriter>(settings, out), out);
}

}  // namespace huva
