// Binary STL (.stl): an 80-byte header, the triangle count, then every
// triangle with its facet normal, 50 bytes each.
//
// Written by hand: the format is a header and a run of fixed records, and a
// library would hold the mesh in memory. The count in the header comes from
// the measuring pass; the triangles then stream out part by part.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/mesh_writer.h"
#include "scene/writer_thread.h"
#include "version.h"

namespace huva {
namespace {

constexpr std::uint32_t TRIANGLE_BYTES = 50;
constexpr std::uint64_t TRIANGLE_LIMIT = 0xFFFFFFFFull;  // the header's 32-bit count

constexpr std::string_view TRIANGLE_LIMIT_TEXT =
    "\nSorry, the mesh would have more than the 4294967295 triangles a .stl file can count; a "
    "lower fineness (/r) makes it smaller\n";

// The unit normal of the triangle's plane, counter-clockwise seen from its
// front; 0, 0, 0 for a triangle without area.
Vec3 facetNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  const Vec3 n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(length > 0.0) || !std::isfinite(length)) return {};
  return {n.x / length, n.y / length, n.z / length};
}

class StlBinaryWriter final : public MeshWriter {
 public:
  StlBinaryWriter(const SceneSettings& settings, OutputStream& out)
      : MeshWriter(settings, out, false) {}
  ~StlBinaryWriter() override { stopWork(); }

 protected:
  void checkLimits() override {
    if (totalTriangles() > TRIANGLE_LIMIT) {
      throw FormRefusal{std::string(TRIANGLE_LIMIT_TEXT)};
    }
  }

  void startFile() override { writeHeader(static_cast<std::uint32_t>(totalTriangles())); }

  void writePart(const MeshPart& part, std::uint64_t, std::uint64_t) override {
    encode(part, out(), stored_);
  }

  bool encodesElsewhere() const override { return true; }
  void encodePart(const MeshPart& part, const PartPlace&, ByteRun& main,
                  ByteRun&) const override {
    thread_local std::vector<Floats> stored;
    encode(part, main, stored);
  }
  void writeEncoded(std::string_view main, std::string_view) override { out().write(main); }
  bool partBytes(std::uint64_t& vertex, std::uint64_t& triangle) const override {
    vertex = 0;
    triangle = TRIANGLE_BYTES;
    return true;
  }
  bool placesParts(PartLayout& layout) const override {
    layout.triangleBytes = TRIANGLE_BYTES;
    return true;
  }

  void finishFile() override {}

  void writeEmptyFile() override { writeHeader(0); }

 private:
  using Floats = std::array<float, 3>;
  static Floats toFloats(const Vec3& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
  }
  static char* putFloats(char* at, const Floats& f) {
    at = putF32(at, f[0]);
    at = putF32(at, f[1]);
    return putF32(at, f[2]);
  }

  // The header names the program and the model; it never starts with
  // "solid", which would make readers take the file for text STL.
  void writeHeader(std::uint32_t triangles) {
    std::string header =
        "HUVA " + std::string(HUVA_VERSION) + " binary STL, model " + settings().objectName;
    header.resize(80, '\0');
    char count[4];
    putU32(count, triangles);
    header.append(count, 4);
    out().write(header);
  }

  template <class Run>
  static void encode(const MeshPart& part, Run& run, std::vector<Floats>& stored) {
    // Every corner is shared by about six triangles: round it once.
    stored.resize(part.positions.size());
    for (std::size_t i = 0; i < part.positions.size(); ++i)
      stored[i] = toFloats(part.positions[i]);
    char* at = run.reserve(part.triangles.size() * TRIANGLE_BYTES);
    for (std::size_t i = 0; i < part.triangles.size(); ++i) {
      const auto& t = part.triangles[i];
      const Vec3 normal =
          part.facetNormals
              ? (*part.facetNormals)[i]
              : facetNormal(part.positions[t[0]], part.positions[t[1]], part.positions[t[2]]);
      at = putFloats(at, toFloats(normal));
      at = putFloats(at, stored[t[0]]);
      at = putFloats(at, stored[t[1]]);
      at = putFloats(at, stored[t[2]]);
      at = putU16(at, 0);
    }
    run.commit(part.triangles.size() * TRIANGLE_BYTES);
  }

  std::vector<Floats> stored_;  // the part's corners as stored
};

}  // namespace

std::unique_ptr<SceneWriter> makeStlBinaryWriter(const SceneSettings& settings, OutputStream& out) {
  return onOwnThread(std::make_unique<StlBinaryWriter>(settings, out), out);
}

}  // namespace huva
