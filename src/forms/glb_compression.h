#pragma once

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "forms/mesh_writer.h"
#include "geometry/tessellation.h"

namespace huva {

// The most vertices a compressed primitive holds: its indices are 16 bits.
inline constexpr std::uint32_t PRIMITIVE_VERTICES = 65536;

// One run of compressed bytes in the compressed chunk.
struct CompressedRun {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // without the padding to 4 bytes that follows it
};

// A primitive as the .glb's JSON lists it: its counts, the bounds of its
// quantized positions and where its three compressed streams lie.
struct CompressedPrimitive {
  std::size_t strand = 0;  // its strand's place among the listed strands
  std::uint32_t vertices = 0;
  std::uint32_t indices = 0;
  std::uint16_t low[3] = {0, 0, 0};
  std::uint16_t high[3] = {0, 0, 0};
  CompressedRun positions, normals, triangles;
};

// How a strand's positions are quantized (KHR_mesh_quantization): every
// coordinate to 16 bits over the strand's box, which its node's translation
// and scale turn back.
struct Quantization {
  double translation[3] = {0, 0, 0};
  double scale[3] = {1, 1, 1};
};
Quantization quantizationOf(const StoredBox& box);

// Gathers a strand's parts into primitives of at most PRIMITIVE_VERTICES
// vertices (a vertex an earlier primitive holds is given again), orders each
// for the GPU's vertex cache and compresses it with meshoptimizer
// (EXT_meshopt_compression) into `spill`. Memory holds one primitive.
class GlbCompressor {
 public:
  explicit GlbCompressor(std::FILE* spill) : spill_(spill) {}

  void startStrand(std::size_t strand, const StoredBox& box);
  void addPart(const MeshPart& part, std::uint64_t firstVertex);
  void endStrand();

  const std::vector<CompressedPrimitive>& primitives() const { return primitives_; }
  std::uint64_t bytes() const { return written_; }
  bool failed() const { return failed_; }

 private:
  void flush();
  void write(const unsigned char* bytes, std::size_t count, CompressedRun& run);

  std::FILE* spill_;
  bool failed_ = false;
  std::uint64_t written_ = 0;
  std::size_t strand_ = 0;
  float low_[3] = {0, 0, 0};
  double step_[3] = {1, 1, 1};  // quantized units per unit
  std::vector<std::uint16_t> positions_;  // 4 a vertex, the last 0
  std::vector<std::int8_t> normals_;      // 4 a vertex, the last 0
  std::vector<std::uint32_t> indices_;
  std::unordered_map<std::uint64_t, std::uint32_t> local_;  // strand vertex -> primitive's
  std::vector<CompressedPrimitive> primitives_;
};

}  // namespace huva
