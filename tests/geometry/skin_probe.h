#pragma once

// Measures the skins the mesh writer makes against the solid they bound:
// the union of every dot's sphere and of the round cones (two spheres and
// the cone that touches both) of the connectors the walk draws.
//
// For every vertex: how far it lies off that solid's surface, after the
// float32 rounding a mesh stores. For every triangle: whether its centre
// lies deeper inside the solid than 1% of the local radius plus the depth a
// flat triangle's corners give it (a hidden triangle). For every strand:
// whether its triangles pair up along every edge, each edge once each way
// by vertex number, how many shells it has, and its enclosed volume.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/mesh_writer.h"
#include "numeric/dot_point.h"
#include "scene/scene_settings.h"

namespace huva::testing {

// The union of spheres and round cones, with a grid to find the pieces
// around a point.
class Solid {
 public:
  // `strand`: the strand the piece belongs to (see depthAmong).
  void addSphere(const DotPoint& dot, std::int64_t strand = 0);
  void addRoundCone(const DotPoint& a, const DotPoint& b, std::int64_t strand = 0);
  // Call once after the last piece, before depth().
  void index();
  // The signed distance of `p` from the surface (negative inside) and the
  // radius of the piece nearest to it; a large positive distance when no
  // piece's box holds `p`.
  double depth(const Vec3& p, double& radius) const;
  // The same among the pieces of `strand` only (`own`) or of every other.
  double depthAmong(const Vec3& p, double& radius, std::int64_t strand, bool own) const;
  // The least distance of `p` from the surface of one of `strand`'s
  // pieces (inside or out), and that piece's radius around `p`.
  double nearestSurface(const Vec3& p, double& radius, std::int64_t strand) const;
  // The largest coordinate or radius of the pieces around `p`.
  double sizeNear(const Vec3& p) const;
  std::size_t pieces() const { return pieces_.size(); }

 private:
  struct Piece {
    Vec3 a, b;
    double ra = 0, rb = 0;
    Vec3 low, high;
    std::int64_t strand = 0;
  };
  static double distance(const Piece& piece, const Vec3& p);
  static bool inBox(const Piece& piece, const Vec3& p);
  static double axisDistance(const Piece& piece, const Vec3& p);
  template <typename Keep>
  double depthOf(const Vec3& p, double& radius, Keep keep) const;
  std::vector<std::uint32_t> candidatesAt(const Vec3& p) const;
  std::int64_t cellKey(std::int64_t x, std::int64_t y, std::int64_t z) const;

  std::vector<Piece> pieces_;
  double cell_ = 1.0;
  Vec3 origin_;
  std::vector<std::int64_t> keys_;            // sorted cell keys, one per entry
  std::vector<std::uint32_t> entries_;        // the piece of each key
  std::vector<std::uint32_t> large_;          // pieces too large for the grid
};

struct SkinFigures {
  std::uint64_t strands = 0;         // strands with triangles
  std::uint64_t triangles = 0;
  std::uint64_t vertices = 0;
  std::uint64_t hidden = 0;          // triangles whose centre lies inside the solid
  std::uint64_t outside = 0;         // vertices off the surface, outside the solid
  std::uint64_t inside = 0;          // vertices inside the solid (where pieces overlap)
  double worstOutside = 0;           // the farthest, as a share of the local radius
  double worstInside = 0;            // the deepest, as a share of the local radius
  std::uint64_t unpairedEdges = 0;   // directed edges not used exactly once each way
  std::uint64_t degenerate = 0;      // triangles with a repeated corner
  std::uint64_t shells = 0;          // connected pieces of surface, over all strands
  std::uint64_t shellsWithoutVolume = 0;  // strands whose volume is not positive
  // Vertices on the surface of none of their own strand's pieces.
  std::uint64_t offOwnPieces = 0;
  // Triangles whose centre lies neither on the surface of one of their own
  // strand's pieces nor inside another strand's solid: a closing disc, say,
  // that reaches out of the dot it closes in.
  std::uint64_t strayTriangles = 0;
  std::vector<Vec3> outsideAt;  // the first few vertices outside
  std::vector<Vec3> insideAt;   // the first few vertices inside
  std::vector<Vec3> strayAt;    // the first few stray triangles' centres
  std::vector<Vec3> offOwnAt;   // the first few vertices off their own pieces
  std::map<std::int64_t, std::uint64_t> hiddenByStrand;
  // The hidden triangles by what hides them and where: "own strand" (its
  // own pieces only), "closing disc" (its own pieces and another strand's;
  // a flat disc off its spheres), and under another strand's solid only at
  // the strand's "first dot", "last dot" or "between".
  std::map<std::string, std::uint64_t> hiddenByCause;
  double hiddenShare() const { return triangles ? double(hidden) / double(triangles) : 0.0; }
};

// Converts the dot-file text `dots` with `settings` (a mesh form's) and
// measures every strand's skin. `solidOfStrand`: a triangle is hidden only
// by the pieces of its own strand (else by the whole model's).
SkinFigures probeSkins(const std::string& dots, const SceneSettings& settings,
                       bool solidOfStrand = false);

}  // namespace huva::testing
