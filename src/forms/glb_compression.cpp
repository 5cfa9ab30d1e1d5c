// Built only with meshoptimizer (Debian's libmeshoptimizer-dev): its vertex
// cache ordering and its codecs are what three.js and other viewers decode
// (EXT_meshopt_compression); writing them by hand would be a second
// implementation of a format defined by that library.
#include "forms/glb_compression.h"

#include <cmath>
#include <meshoptimizer.h>

namespace huva {
namespace {

constexpr double LEVELS = 65535.0;

// For a box from -1 to 1 the step is 32767.5, so 0.5 gives 1.5 * 32767.5 = 49151.25 and is stored
// as 49151. The clamp comes before the cast, since converting an out-of-range double to an integer
// is undefined.
std::uint16_t quantized(float v, float low, double step) {
  const double q = std::round((static_cast<double>(v) - low) * step);
  return static_cast<std::uint16_t>(q < 0.0 ? 0.0 : q > LEVELS ? LEVELS : q);
}

// Maps -1..1 to -127..127, so -128 is never produced; 0.5 gives 63.5, which rounds away from zero
// to 64.
std::int8_t quantizedNormal(double v) {
  const double q = std::round(v * 127.0);
  return static_cast<std::int8_t>(q < -127.0 ? -127.0 : q > 127.0 ? 127.0 : q);
}

}  // namespace

Quantization quantizationOf(const StoredBox& box) {
  Quantization q;
  for (int i = 0; i < 3; ++i) {
    const double extent = static_cast<double>(box.max[i]) - box.min[i];
    q.translation[i] = box.min[i];
    // A flat axis takes scale 1, as 0 would make the node's transform singular; its positions are
    // all 0 and decode to the translation.
    q.scale[i] = extent > 0.0 ? extent / LEVELS : 1.0;
  }
  return q;
}

void GlbCompressor::startStrand(std::size_t strand, const StoredBox& box) {
  strand_ = strand;
  for (int i = 0; i < 3; ++i) {
    low_[i] = box.min[i];
    const double extent = static_cast<double>(box.max[i]) - box.min[i];
    // The inverse of the scale in quantizationOf, so the two must change together. Step 0 on a
    // flat axis avoids a division by zero.
    step_[i] = extent > 0.0 ? LEVELS / extent : 0.0;
  }
  // Vertex numbers restart with each strand, so an entry left here would match another strand's
  // vertex.
  local_.clear();
}

void GlbCompressor::addPart(const MeshPart& part, std::uint64_t firstVertex) {
  const std::size_t earlier = part.earlier.size();
  std::size_t needed = part.newVertices();
  for (std::size_t i = 0; i < earlier; ++i) {
    if (local_.find(part.earlier[i]) == local_.end()) ++needed;
  }
  // A part is never split, so its vertices must fit one primitive by themselves. With 65000 held,
  // a part that needs 536 more still fits, and one that needs 537 starts a new primitive.
  if (positions_.size() / 4 + needed > PRIMITIVE_VERTICES) flush();
  // The part's own numbering (corner i) in the primitive's.
  std::vector<std::uint32_t> corner(part.positions.size());
  for (std::size_t i = 0; i < part.positions.size(); ++i) {
    // With 2 earlier vertices and firstVertex 10, corner 1 keeps the number it carries and corner
    // 3 is vertex 11.
    const std::uint64_t number = i < earlier ? part.earlier[i] : firstVertex + (i - earlier);
    auto found = local_.find(number);
    if (found != local_.end()) {
      corner[i] = found->second;
      continue;
    }
    const std::uint32_t local = static_cast<std::uint32_t>(positions_.size() / 4);
    const Vec3& p = part.positions[i];
    const float f[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    for (int a = 0; a < 3; ++a) positions_.push_back(quantized(f[a], low_[a], step_[a]));
    // Pads the position to 8 bytes, as the vertex encoder takes sizes in multiples of 4.
    positions_.push_back(0);
    const Vec3& n = part.normals[i];
    normals_.push_back(quantizedNormal(n.x));
    normals_.push_back(quantizedNormal(n.y));
    normals_.push_back(quantizedNormal(n.z));
    normals_.push_back(0);
    local_.emplace(number, local);
    corner[i] = local;
  }
  for (const auto& t : part.triangles) {
    for (std::uint32_t c : t) indices_.push_back(corner[c]);
  }
}

void GlbCompressor::endStrand() { flush(); }

void GlbCompressor::write(const unsigned char* bytes, std::size_t count, CompressedRun& run) {
  run.offset = written_;
  run.length = count;
  static constexpr unsigned char ZEROS[4] = {0, 0, 0, 0};
  // Padding stays out of run.length: 10 bytes are followed by 2 zeros, and the next run starts 12
  // further on.
  const std::size_t padding = (4 - count % 4) % 4;
  if (std::fwrite(bytes, 1, count, spill_) != count ||
      std::fwrite(ZEROS, 1, padding, spill_) != padding) {
    failed_ = true;
  }
  written_ += count + padding;
}

void GlbCompressor::flush() {
  const std::size_t vertices = positions_.size() / 4;
  local_.clear();
  if (indices_.empty()) {
    positions_.clear();
    normals_.clear();
    return;
  }
  // Triangles in the order the vertex cache likes, then the vertices in the
  // order the triangles first use them.
  meshopt_optimizeVertexCache(indices_.data(), indices_.data(), indices_.size(), vertices);
  std::vector<unsigned int> remap(vertices);
  // Vertices that no triangle uses get no place, so `used` may be below `vertices`. The same remap
  // must go through the indices, positions and normals, or they stop matching.
  const std::size_t used = meshopt_optimizeVertexFetchRemap(remap.data(), indices_.data(),
                                                            indices_.size(), vertices);
  meshopt_remapIndexBuffer(indices_.data(), indices_.data(), indices_.size(), remap.data());
  meshopt_remapVertexBuffer(positions_.data(), positions_.data(), vertices, 8, remap.data());
  meshopt_remapVertexBuffer(normals_.data(), normals_.data(), vertices, 4, remap.data());

  CompressedPrimitive p;
  p.strand = strand_;
  p.vertices = static_cast<std::uint32_t>(used);
  p.indices = static_cast<std::uint32_t>(indices_.size());
  for (int a = 0; a < 3; ++a) {
    p.low[a] = 65535;
    p.high[a] = 0;
  }
  // Bounds of the stored integers, which the accessor's min and max list, not of the strand's box.
  for (std::size_t v = 0; v < used; ++v) {
    for (int a = 0; a < 3; ++a) {
      const std::uint16_t q = positions_[4 * v + a];
      if (q < p.low[a]) p.low[a] = q;
      if (q > p.high[a]) p.high[a] = q;
    }
  }
  std::vector<unsigned char> encoded(meshopt_encodeVertexBufferBound(used, 8));
  // Cut from the worst-case size to what the encoder wrote, so the size passed on is the run's
  // length.
  encoded.resize(meshopt_encodeVertexBuffer(encoded.data(), encoded.size(), positions_.data(),
                                            used, 8));
  write(encoded.data(), encoded.size(), p.positions);
  encoded.assign(meshopt_encodeVertexBufferBound(used, 4), 0);
  encoded.resize(
      meshopt_encodeVertexBuffer(encoded.data(), encoded.size(), normals_.data(), used, 4));
  write(encoded.data(), encoded.size(), p.normals);
  encoded.assign(meshopt_encodeIndexBufferBound(indices_.size(), used), 0);
  encoded.resize(meshopt_encodeIndexBuffer(encoded.data(), encoded.size(), indices_.data(),
                                           indices_.size()));
  write(encoded.data(), encoded.size(), p.triangles);
  primitives_.push_back(p);
  positions_.clear();
  normals_.clear();
  indices_.clear();
}

}  // namespace huva
