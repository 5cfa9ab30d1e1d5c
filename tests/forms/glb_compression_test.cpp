// The compressor's primitives decoded again with meshoptimizer's own
// decoders: every triangle of the parts comes back, corner for corner and in
// its winding, as the quantized positions of its vertices, in primitives of
// at most 65,536 vertices whose indices all name one of theirs.
#ifdef HUVA_MESHOPT

#include "forms/glb_compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <meshoptimizer.h>
#include <vector>

namespace huva {
namespace {

using Corner = std::array<int, 6>;  // quantized position and normal
using Face = std::array<Corner, 3>;

// The face with its smallest corner first: the same triangle, winding kept.
Face canonical(Face f) {
  const auto smallest = std::min_element(f.begin(), f.end());
  std::rotate(f.begin(), smallest, f.end());
  return f;
}

TEST(GlbCompressor, PrimitivesDecodeToTheTrianglesOfTheParts) {
  // A tube of rings of 16 vertices, each part the next ring joined to the one
  // before it (given again as `earlier`): 5,000 parts, 80,016 vertices.
  constexpr int RING = 16, PARTS = 5000;
  StoredBox box;
  auto ringPoint = [](int ring, int i) {
    const double a = 2.0 * 3.14159265358979 * i / RING;
    return Vec3{std::cos(a), std::sin(a), 0.01 * ring};
  };
  for (int r = 0; r <= PARTS; ++r) {
    for (int i = 0; i < RING; ++i) box.take(ringPoint(r, i));
  }
  std::FILE* spill = std::tmpfile();
  ASSERT_NE(nullptr, spill);
  GlbCompressor compressor(spill);
  compressor.startStrand(0, box);

  // The node's translation and scale turn 0 and 65535 into the box's ends.
  const Quantization q = quantizationOf(box);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(static_cast<double>(box.min[a]), q.translation[a]);
    EXPECT_DOUBLE_EQ(static_cast<double>(box.max[a]), q.translation[a] + 65535.0 * q.scale[a]);
  }
  auto quantize = [&](const Vec3& p, const Vec3& n) {
    const double v[3] = {p.x, p.y, p.z}, m[3] = {n.x, n.y, n.z};
    Corner c;
    for (int a = 0; a < 3; ++a) {
      // The compressor's own steps: 65535 over the box's extent.
      const double extent = static_cast<double>(box.max[a]) - box.min[a];
      c[a] = static_cast<int>(std::lround(
          (static_cast<double>(static_cast<float>(v[a])) - box.min[a]) * (65535.0 / extent)));
      c[3 + a] = static_cast<int>(std::lround(m[a] * 127.0));
    }
    return c;
  };
  std::vector<Face> expected;
  std::uint64_t vertices = 0;
  MeshPart part;
  std::vector<Vec3> normals;
  for (int r = 1; r <= PARTS; ++r) {
    part.clear();
    normals.clear();
    const int first = r == 1 ? 0 : RING;  // the first part gives both its rings
    if (r > 1) {
      for (int i = 0; i < RING; ++i) part.earlier.push_back(static_cast<std::uint32_t>(vertices - RING + i));
    }
    for (int ring : {r - 1, r}) {
      for (int i = 0; i < RING; ++i) {
        part.positions.push_back(ringPoint(ring, i));
        const Vec3 p = ringPoint(ring, i);
        normals.push_back(Vec3{p.x, p.y, 0.0});
      }
    }
    part.normals = normals;
    for (int i = 0; i < RING; ++i) {
      const std::uint32_t a = i, b = (i + 1) % RING, c = RING + i, d = RING + (i + 1) % RING;
      part.ownTriangles.push_back({a, b, d});
      part.ownTriangles.push_back({a, d, c});
    }
    part.triangles = part.ownTriangles;
    for (const auto& t : part.triangles) {
      Face f;
      for (int k = 0; k < 3; ++k) f[k] = quantize(part.positions[t[k]], part.normals[t[k]]);
      expected.push_back(canonical(f));
    }
    compressor.addPart(part, vertices - (r == 1 ? 0 : 0));
    vertices += part.positions.size() - (first == 0 ? 0 : RING);
  }
  compressor.endStrand();
  ASSERT_FALSE(compressor.failed());
  ASSERT_EQ(0, std::fflush(spill));

  std::vector<unsigned char> bytes(compressor.bytes());
  std::rewind(spill);
  ASSERT_EQ(bytes.size(), std::fread(bytes.data(), 1, bytes.size(), spill));
  std::fclose(spill);

  const std::vector<CompressedPrimitive>& primitives = compressor.primitives();
  ASSERT_GE(primitives.size(), 2u) << "the tube passes one primitive's vertices";
  std::vector<Face> decoded;
  for (const CompressedPrimitive& p : primitives) {
    EXPECT_LE(p.vertices, PRIMITIVE_VERTICES);
    std::vector<std::uint16_t> positions(4 * std::size_t{p.vertices});
    std::vector<std::int8_t> normals8(4 * std::size_t{p.vertices});
    std::vector<std::uint32_t> indices(p.indices);
    ASSERT_EQ(0, meshopt_decodeVertexBuffer(positions.data(), p.vertices, 8,
                                            bytes.data() + p.positions.offset,
                                            p.positions.length));
    ASSERT_EQ(0, meshopt_decodeVertexBuffer(normals8.data(), p.vertices, 4,
                                            bytes.data() + p.normals.offset, p.normals.length));
    ASSERT_EQ(0, meshopt_decodeIndexBuffer(indices.data(), p.indices, 4,
                                           bytes.data() + p.triangles.offset,
                                           p.triangles.length));
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      Face f;
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = indices[t + k];
        ASSERT_LT(v, p.vertices);
        for (int a = 0; a < 3; ++a) {
          f[k][a] = positions[4 * v + a];
          f[k][3 + a] = normals8[4 * v + a];
          EXPECT_GE(positions[4 * v + a], p.low[a]);
          EXPECT_LE(positions[4 * v + a], p.high[a]);
        }
      }
      decoded.push_back(canonical(f));
    }
  }
  ASSERT_EQ(expected.size(), decoded.size());
  std::sort(expected.begin(), expected.end());
  std::sort(decoded.begin(), decoded.end());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) differing += expected[i] != decoded[i];
  EXPECT_EQ(0u, differing) << "of " << expected.size();
}

}  // namespace
}  // namespace huva

#endif  // HUVA_MESHOPT
