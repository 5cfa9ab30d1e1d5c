/*
 * Checks the triangle meshes that Tessellator makes of spheres and of the frustums between two
 * dots. Each shape is built into a MeshPart, passed to expectClosedOutwardShell for what any
 * closed convex mesh must satisfy, and then measured against its own geometry: distance from the
 * centre for a sphere, distance along and from the axis for a frustum. The size functions, which
 * give the counts without a mesh, are held to the mesh really built. Fineness and Piece run these
 * checks over several segment counts, and the last tests pin exact counts and the shapes that
 * yield nothing.
 */
#include "geometry/tessellation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <ostream>
#include <utility>

namespace huva {
namespace {

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 mid(Vec3 a, Vec3 b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }

// Every edge is met once in each direction (closed, consistently oriented),
// no triangle is without area, and every face turns away from `inside`, a
// point within the convex part.
void expectClosedOutwardShell(const MeshPart& part, Vec3 inside) {
  ASSERT_FALSE(part.triangles.empty());
  ASSERT_EQ(part.positions.size(), part.normals.size());
  // Counts each edge under its ordered pair of vertex indices. Two neighbouring triangles of the
  // same orientation run along their common edge in opposite directions, so (a, b) and (b, a) must
  // each occur once; a count of 2 means a flipped or doubled triangle, a missing opposite means a
  // hole.
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
  for (const auto& t : part.triangles) {
    for (int i = 0; i < 3; ++i) {
      // Fatal, since the index is used on `positions` just below. It ends only this helper; the
      // calling test goes on.
      ASSERT_LT(t[i], part.positions.size());
      ++directed[{t[i], t[(i + 1) % 3]}];
    }
    const Vec3 a = part.positions[t[0]], b = part.positions[t[1]], c = part.positions[t[2]];
    // The cross product follows the order of the vertices and is twice the triangle's area long,
    // so it serves both the area check and the direction check.
    const Vec3 n = cross(sub(b, a), sub(c, a));
    EXPECT_GT(norm(n), 0.0);
    const Vec3 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    EXPECT_GT(dot(n, sub(centroid, inside)), 0.0) << "a face turned inwards";
    if (part.facetNormals != nullptr) {
      // The triangle's index comes from its address, so `t` has to stay a reference into
      // part.triangles; a copy would give a meaningless offset.
      const Vec3 given = (*part.facetNormals)[&t - part.triangles.data()];
      EXPECT_NEAR(1.0, dot(given, n) / norm(n), 1e-12) << "a facet normal off its face";
    }
  }
  if (part.facetNormals != nullptr) {
    EXPECT_EQ(part.triangles.size(), part.facetNormals->size());
  }
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(1, count) << "edge " << edge.first << "-" << edge.second;
    auto back = directed.find({edge.second, edge.first});
    EXPECT_TRUE(back != directed.end() && back->second == 1)
        << "edge " << edge.first << "-" << edge.second << " has no opposite";
  }
  // Every vertex is used: an unused one would be a stray point in a mesh.
  std::vector<bool> used(part.positions.size());
  for (const auto& t : part.triangles) used[t[0]] = used[t[1]] = used[t[2]] = true;
  for (std::size_t i = 0; i < used.size(); ++i) EXPECT_TRUE(used[i]) << "vertex " << i;
  for (const Vec3& n : part.normals) EXPECT_NEAR(1.0, norm(n), 1e-12);
}

class Fineness : public ::testing::TestWithParam<int> {};

TEST_P(Fineness, SphereIsClosedOnItsSurfaceWithTheCircleChordError) {
  const int n = GetParam();
  const Tessellator tess(n);
  const DotPoint ball{1.5, -2.0, 3.25, 0.75};
  MeshPart part;
  tess.sphere(ball, part);
  const Vec3 centre{ball.x, ball.y, ball.z};
  expectClosedOutwardShell(part, centre);
  for (std::size_t i = 0; i < part.positions.size(); ++i) {
    const Vec3 d = sub(part.positions[i], centre);
    EXPECT_NEAR(ball.radius, norm(d), 1e-14);
    EXPECT_NEAR(1.0, dot(part.normals[i], d) / ball.radius, 1e-12) << "normal not radial";
  }
  // The rings and meridians lie no farther from the surface than the sides
  // of the N-gon of a great circle do, and the widest ring comes close: the
  // two grid edges of every triangle. The third, a quad's diagonal, at most
  // twice as far.
  const double chordError = ball.radius * (1 - std::cos(std::numbers::pi / n));
  double worstGrid = 0.0, worstDiagonal = 0.0;
  for (const auto& t : part.triangles) {
    double sagitta[3];
    for (int i = 0; i < 3; ++i) {
      const Vec3 m = mid(part.positions[t[i]], part.positions[t[(i + 1) % 3]]);
      sagitta[i] = ball.radius - norm(sub(m, centre));
    }
    // The mesh does not say which edge is the diagonal, so the edge with the largest gap is taken
    // for it; after sorting, the worse of the two grid edges is at index 1.
    std::sort(sagitta, sagitta + 3);
    worstGrid = std::max(worstGrid, sagitta[1]);
    worstDiagonal = std::max(worstDiagonal, sagitta[2]);
  }
  EXPECT_LE(worstGrid, chordError * (1 + 1e-9));
  // The lower bound keeps a mesh much finer than asked for from passing, which the upper bounds
  // alone would let through.
  EXPECT_GE(std::max(worstGrid, worstDiagonal), chordError * 0.7);
  EXPECT_LE(worstDiagonal, 2 * chordError * (1 + 1e-9));
  const PartSize size = tess.sphereSize(ball);
  EXPECT_EQ(size.vertices, part.positions.size());
  EXPECT_EQ(size.triangles, part.triangles.size());
}

struct PieceCase {
  const char* what;
  DotPoint base, apex;
  // GoogleTest finds this by argument lookup and names the shape in a failure message instead of
  // dumping the bytes of the struct.
  friend void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.what; }
};

// Either end may be the wider one or the tip, so `base` and `apex` mean only first and second dot
// here.
const PieceCase PIECES[] = {
    {"cylinder along x", {0, 0, 0, 1}, {4, 0, 0, 1}},
    {"widening frustum, slanted", {1, 2, 3, 0.5}, {-2, 4, 1, 1.5}},
    {"narrowing frustum along -y", {0, 0, 0, 2}, {0, -3, 0, 0.25}},
    {"vertical along z", {5, 5, -1, 1}, {5, 5, 7, 1}},
    {"tip at the apex", {0, 0, 0, 1}, {1, 1, 1, 0}},
    {"tip at the base", {0, 0, 0, 0}, {-1, 2, 0.5, 0.75}},
    {"negative radius taken by size", {0, 0, 0, -1}, {0, 2, 0, 1}},
};

class Piece : public ::testing::TestWithParam<std::tuple<int, PieceCase>> {};

TEST_P(Piece, IsClosedWithRingsOnTheEndCirclesAndNormalsAcrossTheSide) {
  const auto& [n, c] = GetParam();
  const Tessellator tess(n);
  MeshPart part;
  tess.frustum(c.base, c.apex, part);
  const Vec3 from{c.base.x, c.base.y, c.base.z}, to{c.apex.x, c.apex.y, c.apex.z};
  const Vec3 axis = sub(to, from);
  const double length = norm(axis);
  // The midpoint of the axis is inside for each shape listed, those with a tip included.
  expectClosedOutwardShell(part, mid(from, to));
  const double rb = std::fabs(c.base.radius), ra = std::fabs(c.apex.radius);
  for (std::size_t i = 0; i < part.positions.size(); ++i) {
    // Each vertex lies in one of the two end planes, at its circle's
    // radius from the axis or on the axis (the disc's centre, a tip).
    const Vec3 d = sub(part.positions[i], from);
    // Splits the offset from the first centre into a part along the axis and a distance from it.
    // For the frustum along -y a vertex on the first rim has along 0 and off 2, one on the second
    // rim along 3 and off 0.25.
    const double along = dot(d, axis) / length;
    const double off = norm(cross(d, axis)) / length;
    const bool atBase = std::fabs(along) < 1e-12;
    EXPECT_TRUE(atBase || std::fabs(along - length) < 1e-12) << "vertex " << i;
    const double r = atBase ? rb : ra;
    EXPECT_TRUE(off < 1e-12 || std::fabs(off - r) < 1e-12) << "vertex " << i << " off " << off;
    // A rim vertex's normal is the side's: square to the side's slope.
    if (off > 1e-12) {
      const Vec3 radial{(d.x - along * axis.x / length) / off,
                        (d.y - along * axis.y / length) / off,
                        (d.z - along * axis.z / length) / off};
      // The line on the side from the first rim to the second: the axis plus the change of radius
      // outwards. A normal square to it leans towards the narrower end, and the check against
      // `radial` rules out the opposite, inward normal.
      const Vec3 slope{axis.x / length * length + radial.x * (ra - rb),
                       axis.y / length * length + radial.y * (ra - rb),
                       axis.z / length * length + radial.z * (ra - rb)};
      EXPECT_NEAR(0.0, dot(part.normals[i], slope) / norm(slope), 1e-12);
      EXPECT_GT(dot(part.normals[i], radial), 0.0);
    }
  }
  const PartSize size = tess.frustumSize(c.base, c.apex);
  EXPECT_EQ(size.vertices, part.positions.size());
  EXPECT_EQ(size.triangles, part.triangles.size());
}

INSTANTIATE_TEST_SUITE_P(Segments, Fineness, ::testing::Values(3, 4, 5, 6, 7, 24, 64, 256));
// Each of the 7 shapes is built with each of the 4 segment counts, 28 tests, with 25 as an odd
// count beside the even ones.
INSTANTIATE_TEST_SUITE_P(Shapes, Piece,
                         ::testing::Combine(::testing::Values(3, 6, 24, 25),
                                            ::testing::ValuesIn(PIECES)));

// The sphere has 2 * 24 triangles at the poles and 10 * 48 between its rings, 528. The cylinder
// has two rims and two disc centres, 2 * 24 + 2 = 50 vertices, and 48 side plus 48 disc triangles.
// With a tip, one rim, one disc centre and the tip remain: 26 vertices and 24 + 24 triangles.
TEST(Tessellation, CountsAtTheDefaultFineness) {
  const Tessellator tess(DEFAULT_SEGMENTS);
  const DotPoint a{0, 0, 0, 1}, b{1, 0, 0, 1}, point{2, 0, 0, 0};
  EXPECT_EQ(266u, tess.sphereSize(a).vertices);  // 11 rings of 24 and the poles
  EXPECT_EQ(528u, tess.sphereSize(a).triangles);
  EXPECT_EQ(50u, tess.frustumSize(a, b).vertices);
  EXPECT_EQ(96u, tess.frustumSize(a, b).triangles);
  EXPECT_EQ(26u, tess.frustumSize(b, point).vertices);
  EXPECT_EQ(48u, tess.frustumSize(b, point).triangles);
}

TEST(Tessellation, LeavesOutWhatHasNoVolume) {
  const Tessellator tess(8);
  MeshPart part;
  struct Nothing {
    const char* what;
    DotPoint a, b;
  };
  // Near 3 neighbouring 32-bit floats are about 2.4e-7 apart, so 3 + 1e-12 becomes 3 and the
  // centres fall together, while the 5e-7 of the later case survives.
  const Nothing cases[] = {
      {"same centres", {1, 2, 3, 1}, {1, 2, 3, 2}},
      {"centres one point as 32-bit floats", {1, 2, 3, 1}, {1, 2, 3 + 1e-12, 1}},
      {"both radii 0", {0, 0, 0, 0}, {1, 0, 0, 0}},
  };
  for (const Nothing& c : cases) {
    // A leftover vertex, so that an empty result proves frustum clears the part even when it has
    // nothing to build.
    part.positions.push_back({});
    tess.frustum(c.a, c.b, part);
    EXPECT_TRUE(part.positions.empty() && part.triangles.empty()) << c.what;
    EXPECT_EQ(0u, tess.frustumSize(c.a, c.b).triangles) << c.what;
  }
  // The smallest length a float keeps is still a piece.
  tess.frustum({1, 2, 3, 1}, {1, 2, 3.0000005, 1}, part);
  EXPECT_FALSE(part.triangles.empty());
  // The part still holds the frustum just built, so this also shows that sphere clears what was
  // there.
  tess.sphere({1, 2, 3, 0}, part);
  EXPECT_TRUE(part.triangles.empty());
  EXPECT_EQ(0u, tess.sphereSize({1, 2, 3, 0}).vertices);
}

}  // namespace
}  // namespace huva
