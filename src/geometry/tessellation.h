#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "numeric/dot_point.h"

namespace huva {

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

using Triangle = std::array<std::uint32_t, 3>;

// The triangles of one closed part: every vertex with its smooth normal, and
// triangles as index triples into them, counter-clockwise seen from outside.
// The triangles are the tessellator's list for the part's shape, the same
// for every part of that shape.
struct MeshPart {
  std::vector<Vec3> positions;
  std::span<const Vec3> normals;  // one per position: ownNormals or a template's
  std::vector<Vec3> ownNormals;
  std::span<const Triangle> triangles;
  std::vector<Triangle> ownTriangles;
  // The triangles' unit normals where they are known beforehand (a sphere's
  // are its template's), else null.
  const std::vector<Vec3>* facetNormals = nullptr;
  // The first earlier.size() positions are vertices an earlier part of the
  // same strand has already given: their numbers in the strand. A form
  // writes only the positions after them and numbers a triangle's corner i
  // below earlier.size() as earlier[i].
  std::vector<std::uint32_t> earlier;

  void clear() {
    positions.clear();
    normals = {};
    ownNormals.clear();
    triangles = {};
    ownTriangles.clear();
    facetNormals = nullptr;
    earlier.clear();
  }
  // The vertices this part adds to its strand.
  std::size_t newVertices() const { return positions.size() - earlier.size(); }
};

// How many vertices and triangles a part has.
struct PartSize {
  std::uint32_t vertices = 0;
  std::uint32_t triangles = 0;
};

inline constexpr int MIN_SEGMENTS = 3;
inline constexpr int MAX_SEGMENTS = 256;
inline constexpr int DEFAULT_SEGMENTS = 24;

// Cuts spheres and cone pieces into triangles with `segments` edges around
// every circle.
//
// A sphere is a latitude-longitude grid with its poles on the y axis:
// `segments` meridians and ceil(segments / 2) bands of latitude, so that no
// ring or meridian edge spans a wider angle than a side of the circle's
// polygon: they lie no farther inside the surface than its sides do,
// r (1 - cos(pi / N)). The diagonals that halve the grid's quads lie at most
// about twice as far inside.
// A cone piece (a cylinder when both radii are equal) has `segments` sides
// between its two end circles and a disc on each end, a fan around the
// circle's centre; an end of radius 0 is the cone's tip, without a disc.
// Every vertex lies on the true surface; the rim vertices carry the side's
// normal (the discs lie inside the dot spheres, where no one sees them).
class Tessellator {
 public:
  explicit Tessellator(int segments);

  int segments() const { return segments_; }

  // Replaces `part` by the sphere of `dot`; nothing for a radius of 0. A
  // negative radius gives the sphere of its size.
  void sphere(const DotPoint& dot, MeshPart& part) const;
  // Replaces `part` by the cone piece between the end circle around `base`
  // and the one around `apex`, each of its own radius (taken by size).
  // Nothing when the two centres are the same point, as doubles or as the
  // 32-bit floats a mesh stores, or when both radii are 0.
  void frustum(const DotPoint& base, const DotPoint& apex, MeshPart& part) const;

  // The least and greatest coordinates of sphere()'s vertices, each as
  // sphere() computes it, so that they round to the same 32-bit floats;
  // false for a sphere without vertices.
  bool sphereCorners(const DotPoint& dot, Vec3& low, Vec3& high) const;

  // What sphere() and frustum() would give, without making it.
  PartSize sphereSize(const DotPoint& dot) const;
  PartSize frustumSize(const DotPoint& base, const DotPoint& apex) const;

 private:
  enum class Shape { NONE, FRUSTUM, TIP_AT_APEX, TIP_AT_BASE };
  static Shape shapeOf(const DotPoint& base, const DotPoint& apex, double& length);

  std::uint32_t segmentsU() const { return static_cast<std::uint32_t>(segments_); }

  int segments_;
  int bands_;
  std::vector<double> cos_, sin_;  // around the circle, one per segment
  std::vector<Vec3> unitSphere_;   // the sphere's vertices at radius 1
  Vec3 unitLow_, unitHigh_;        // their least and greatest coordinates
  std::vector<Triangle> sphereTriangles_;
  std::vector<Vec3> sphereFacetNormals_;  // the same at every centre and size
  std::vector<Triangle> frustumTriangles_, tipAtApexTriangles_, tipAtBaseTriangles_;
};

}  // namespace huva
