/*
 * Measures mesh skins by running the chain writer into a form that records two things in one walk:
 * the triangles the mesh writer produces and the spheres and cones it was asked to draw. The
 * recorded shapes become a Solid, whose grid must be built after the last piece and before the
 * first distance query. Each strand's vertices and triangle centres are then compared with that
 * solid, within tolerances that follow float32 rounding and the local curvature. Edge pairing,
 * shells and volume come from the triangles alone.
 */
#include "skin_probe.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

#include "geometry/cone_ends.h"
#include "geometry/segment.h"
#include "geometry/skin.h"
#include "geometry/taper.h"
#include "input/string_line_source.h"
#include "output/output_stream.h"
#include "scene/chain_writer.h"

namespace huva::testing {
namespace {

Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double inner(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double magnitude(Vec3 a) { return std::sqrt(inner(a, a)); }
Vec3 centreOf(const DotPoint& d) { return {d.x, d.y, d.z}; }
// Going through float and back gives the measurements the same rounded coordinates a float32 mesh
// would hold.
Vec3 stored(Vec3 v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace

// A sphere is a round cone whose ends coincide; distance() handles that zero axis before it
// divides by the squared length.
void Solid::addSphere(const DotPoint& dot, std::int64_t strand) { addRoundCone(dot, dot, strand); }

void Solid::addRoundCone(const DotPoint& a, const DotPoint& b, std::int64_t strand) {
  Piece p;
  p.strand = strand;
  p.a = centreOf(a);
  p.b = centreOf(b);
  // A negative radius counts by its size, so the boxes and distances below can rely on radii of 0
  // or more.
  p.ra = std::fabs(a.radius);
  p.rb = std::fabs(b.radius);
  // Two zero radii enclose nothing. A single zero is kept, as a cone that runs to a tip.
  if (p.ra == 0 && p.rb == 0) return;
  // The box, with room for the rounding of the vertices on its surface.
  const double room = 1e-6 * (std::max({std::fabs(p.a.x), std::fabs(p.a.y), std::fabs(p.a.z),
                                        std::fabs(p.b.x), std::fabs(p.b.y), std::fabs(p.b.z)}) +
                              std::max(p.ra, p.rb));
  // The hull of two spheres reaches no further along an axis than the spheres do, so their joint
  // bounds suffice: centres at x 0 and 4 with radii 1 and 2 give -1 to 6, plus the room.
  p.low = {std::min(p.a.x - p.ra, p.b.x - p.rb) - room, std::min(p.a.y - p.ra, p.b.y - p.rb) - room,
           std::min(p.a.z - p.ra, p.b.z - p.rb) - room};
  p.high = {std::max(p.a.x + p.ra, p.b.x + p.rb) + room, std::max(p.a.y + p.ra, p.b.y + p.rb) + room,
            std::max(p.a.z + p.ra, p.b.z + p.rb) + room};
  pieces_.push_back(p);
}

// Packs three cell numbers of 21 bits each into 63 bits. Numbers beyond that range wrap, so
// distant cells can share a key; this adds candidates but loses none, because index() and
// candidatesAt() build keys the same way.
std::int64_t Solid::cellKey(std::int64_t x, std::int64_t y, std::int64_t z) const {
  return ((x & 0x1FFFFF) << 42) | ((y & 0x1FFFFF) << 21) | (z & 0x1FFFFF);
}

// Starts by clearing the three lists, so a second call rebuilds the grid instead of adding to it.
void Solid::index() {
  keys_.clear();
  entries_.clear();
  large_.clear();
  if (pieces_.empty()) return;
  double extent = 0;
  origin_ = pieces_[0].low;
  for (const Piece& p : pieces_) {
    extent += std::max({p.high.x - p.low.x, p.high.y - p.low.y, p.high.z - p.low.z});
    origin_ = {std::min(origin_.x, p.low.x), std::min(origin_.y, p.low.y),
               std::min(origin_.z, p.low.z)};
  }
  // The cell side is the mean of the boxes' longest sides: boxes 2 and 4 long give cells of 3. The
  // lower bound keeps the divisor above zero.
  cell_ = std::max(extent / static_cast<double>(pieces_.size()), 1e-300);
  std::vector<std::pair<std::int64_t, std::uint32_t>> all;
  for (std::uint32_t i = 0; i < pieces_.size(); ++i) {
    const Piece& p = pieces_[i];
    const auto lo = [&](double v, double o) {
      return static_cast<std::int64_t>(std::floor((v - o) / cell_));
    };
    // Counted in doubles, before any cast, so that a huge box cannot overflow the integers or
    // flood the grid. 4096 cells are 16 along each axis. The count is an estimate: a box 2.5 cells
    // wide counts as 3 but can touch 4.
    const double cells = (std::floor((p.high.x - p.low.x) / cell_) + 1) *
                         (std::floor((p.high.y - p.low.y) / cell_) + 1) *
                         (std::floor((p.high.z - p.low.z) / cell_) + 1);
    // Written as a negation so that a NaN count also goes to the large pieces.
    if (!(cells <= 4096)) {
      large_.push_back(i);  // looked at for every point
      continue;
    }
    // Both ends of the box are rounded down with the formula candidatesAt() uses for a point, so a
    // point within the box falls into one of these cells.
    for (std::int64_t x = lo(p.low.x, origin_.x); x <= lo(p.high.x, origin_.x); ++x) {
      for (std::int64_t y = lo(p.low.y, origin_.y); y <= lo(p.high.y, origin_.y); ++y) {
        for (std::int64_t z = lo(p.low.z, origin_.z); z <= lo(p.high.z, origin_.z); ++z) {
          all.emplace_back(cellKey(x, y, z), i);
        }
      }
    }
  }
  // Sorting brings equal keys together, which the binary search in candidatesAt() needs. The split
  // that follows keeps keys_[i] and entries_[i] in step.
  std::sort(all.begin(), all.end());
  for (const auto& [key, piece] : all) {
    keys_.push_back(key);
    entries_.push_back(piece);
  }
}

// The exact distance from a round cone (the hull of two spheres): inside
// negative. After Inigo Quilez's round cone, in doubles.
double Solid::distance(const Piece& piece, const Vec3& p) {
  const Vec3 ba = minus(piece.b, piece.a);
  const double l2 = inner(ba, ba);
  const Vec3 pa = minus(p, piece.a);
  if (l2 == 0.0) return magnitude(pa) - std::max(piece.ra, piece.rb);
  const double rr = piece.ra - piece.rb;
  if (std::sqrt(l2) <= std::fabs(rr)) {
    // One sphere holds the other: the larger alone.
    return piece.ra >= piece.rb ? magnitude(pa) - piece.ra : magnitude(minus(p, piece.b)) - piece.rb;
  }
  // Positive from here on, since the nested spheres have returned: the squared length of the
  // straight side between the two circles where the cone touches the spheres.
  const double a2 = l2 - rr * rr;
  const double il2 = 1.0 / l2;
  // The position along the axis times l2: 0 at a, l2 at b. Next, z is the same measured from b.
  const double y = inner(pa, ba);
  const double z = y - l2;
  // The part of pa across the axis, scaled by l2 to put off the division; multiplying by il2 in
  // the returns undoes the scale.
  const Vec3 w{pa.x * l2 - ba.x * y, pa.y * l2 - ba.y * y, pa.z * l2 - ba.z * y};
  const double x2 = inner(w, w);
  const double y2 = y * y * l2;
  const double z2 = z * z * l2;
  const double k = (rr > 0 ? 1.0 : rr < 0 ? -1.0 : 0.0) * rr * rr * x2;
  const double sz = z > 0 ? 1.0 : z < 0 ? -1.0 : 0.0;
  const double sy = y > 0 ? 1.0 : y < 0 ? -1.0 : 0.0;
  // Past the cone's edge at b the sphere there is nearest, past the edge at a the other one, and
  // between them the slanted side. With radii 1 at x 0 and 4, the point (2, 3, 0) has y 8, z -8
  // and x2 2304; both tests fail and the side gives 48 / 16 - 1 = 2.
  if (sz * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - piece.rb;
  if (sy * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - piece.ra;
  return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - piece.ra;
}

// Looks at the candidates without regard to strand or box, so it may name a size larger than the
// piece that was measured. It serves as a scale for double rounding and is 0 without candidates.
double Solid::sizeNear(const Vec3& p) const {
  double size = 0.0;
  for (std::uint32_t index : candidatesAt(p)) {
    const Piece& piece = pieces_[index];
    size = std::max({size, std::fabs(piece.a.x), std::fabs(piece.a.y), std::fabs(piece.a.z),
                     std::fabs(piece.b.x), std::fabs(piece.b.y), std::fabs(piece.b.z),
                     piece.ra, piece.rb});
  }
  return size;
}

// Needs index() first. A piece left out of the result cannot have p in its box, but one in it may
// still miss p, so the distance queries test the box as well.
std::vector<std::uint32_t> Solid::candidatesAt(const Vec3& p) const {
  const auto cell = [&](double v, double o) {
    return static_cast<std::int64_t>(std::floor((v - o) / cell_));
  };
  const std::int64_t key =
      cellKey(cell(p.x, origin_.x), cell(p.y, origin_.y), cell(p.z, origin_.z));
  const auto range = std::equal_range(keys_.begin(), keys_.end(), key);
  std::vector<std::uint32_t> candidates(large_);
  for (auto it = range.first; it != range.second; ++it) {
    candidates.push_back(entries_[static_cast<std::size_t>(it - keys_.begin())]);
  }
  return candidates;
}

double Solid::depth(const Vec3& p, double& radius) const {
  return depthOf(p, radius, [](const Piece&) { return true; });
}

// The comparison with `own` turns the filter round: true keeps the strand's pieces, false keeps
// those of the others.
double Solid::depthAmong(const Vec3& p, double& radius, std::int64_t strand, bool own) const {
  return depthOf(p, radius, [&](const Piece& piece) { return (piece.strand == strand) == own; });
}

// Takes the distance without its sign, so a point buried in one piece but on the surface of
// another of the same strand gives about 0, where depthAmong() would report it as deep. Without a
// matching box it returns DBL_MAX and a radius of 0.
double Solid::nearestSurface(const Vec3& p, double& radius, std::int64_t strand) const {
  radius = 0.0;
  double best = DBL_MAX;
  for (std::uint32_t index : candidatesAt(p)) {
    const Piece& piece = pieces_[index];
    if (piece.strand != strand || !inBox(piece, p)) continue;
    const double d = std::fabs(distance(piece, p));
    if (d < best) {
      best = d;
      radius = axisDistance(piece, p);
    }
  }
  return best;
}

bool Solid::inBox(const Piece& piece, const Vec3& p) {
  return !(p.x < piece.low.x || p.y < piece.low.y || p.z < piece.low.z || p.x > piece.high.x ||
           p.y > piece.high.y || p.z > piece.high.z);
}

// The distance from the piece's axis: the radius of curvature around it.
double Solid::axisDistance(const Piece& piece, const Vec3& p) {
  const Vec3 ba = minus(piece.b, piece.a);
  const double l2 = inner(ba, ba);
  const Vec3 pa = minus(p, piece.a);
  // Clamping puts the foot on the end centre beyond either end, so around a sphere the radius is
  // the distance from its centre.
  const double t = l2 > 0 ? std::clamp(inner(pa, ba) / l2, 0.0, 1.0) : 0.0;
  const Vec3 foot{piece.a.x + t * ba.x, piece.a.y + t * ba.y, piece.a.z + t * ba.z};
  // Kept above zero because probeSkins() divides by this radius.
  return std::max(magnitude(minus(p, foot)), 1e-300);
}

// The union's signed distance is taken as the least over the kept pieces: -0.2 in one and 0.3 from
// another give -0.2. Where pieces overlap this is the depth in a single piece, and the union's own
// surface may lie further away. With no piece kept, the result is DBL_MAX and the radius 0.
template <typename Keep>
double Solid::depthOf(const Vec3& p, double& radius, Keep keep) const {
  radius = 0.0;
  double best = DBL_MAX;
  for (std::uint32_t index : candidatesAt(p)) {
    const Piece& piece = pieces_[index];
    if (!keep(piece) || !inBox(piece, p)) continue;
    const double d = distance(piece, p);
    if (d < best) {
      best = d;
      radius = axisDistance(piece, p);
    }
  }
  return best;
}

namespace {

// The corners of the triangles are indices into this strand's own positions, not into the whole
// model's vertices.
struct StrandTriangles {
  std::int64_t number = 0;
  std::vector<Vec3> positions;  // as stored, float32
  std::vector<Triangle> triangles;
};

// The mesh writer with a form that keeps every strand's vertices and
// triangles, and the pieces of the solid the walk draws.
class ProbeForm final : public MeshWriter {
 public:
  ProbeForm(const SceneSettings& settings, OutputStream& out) : MeshWriter(settings, out, false) {}

  std::vector<StrandTriangles> strands;
  std::vector<std::pair<std::int64_t, DotPoint>> spheres;  // strand number, dot
  std::vector<std::tuple<std::int64_t, DotPoint, DotPoint>> cones;

  // Pieces are recorded in writing passes only, so a measuring pass does not add them a second
  // time.
  void beginPass(bool measuring) override {
    writing_ = !measuring;
    MeshWriter::beginPass(measuring);
  }
  // The walk's strand: the writer may still be finishing the one before.
  void openModel(const ModelOutline& outline) override {
    // Numbering starts again with each opened model, and the first strand is 1 without a call to
    // openStrand().
    walkStrand_ = 1;
    MeshWriter::openModel(outline);
  }
  void openStrand(bool separated) override {
    ++walkStrand_;
    MeshWriter::openStrand(separated);
  }
  void writeDot(const DotPoint& dot) override {
    if (writing_) spheres.emplace_back(walkStrand_, dot);
    MeshWriter::writeDot(dot);
  }
  void writeCylinder(const Segment& segment) override {
    if (writing_) {
      // The recorded end takes the starting radius, so the solid has a true cylinder whatever
      // radius segment.to carries.
      DotPoint to = segment.to;
      to.radius = segment.from.radius;
      cones.emplace_back(walkStrand_, segment.from, to);
    }
    MeshWriter::writeCylinder(segment);
  }
  void writeTaper(const Segment& segment, const Taper& taper) override {
    if (writing_) cones.emplace_back(walkStrand_, segment.from, segment.to);
    MeshWriter::writeTaper(segment, taper);
  }

 protected:
  void startFile() override {}
  void checkLimits() override {}
  // A strand may arrive in several parts, so a new entry starts only when the writer's strand
  // number changes. The leading positions counted by part.earlier are not appended again, and
  // vertexNumber() turns the part's corner indices into the numbers used for the strand.
  void writePart(const MeshPart& part, std::uint64_t firstVertex, std::uint64_t) override {
    if (strands.empty() || strands.back().number != strandNumber()) {
      strands.push_back({strandNumber(), {}, {}});
    }
    StrandTriangles& s = strands.back();
    for (std::size_t i = part.earlier.size(); i < part.positions.size(); ++i) {
      s.positions.push_back(stored(part.positions[i]));
    }
    for (const Triangle& t : part.triangles) {
      Triangle numbered;
      for (int c = 0; c < 3; ++c) {
        numbered[c] = static_cast<std::uint32_t>(vertexNumber(part, t[c], firstVertex));
      }
      s.triangles.push_back(numbered);
    }
  }
  void finishFile() override {}
  void writeEmptyFile() override {}

 private:
  bool writing_ = false;
  std::int64_t walkStrand_ = 0;
};

// Finds the representative of x in a union-find forest. Each step also points x at its
// grandparent, which shortens later searches and is why parent is changed.
std::uint32_t findRoot(std::vector<std::uint32_t>& parent, std::uint32_t x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

}  // namespace

SkinFigures probeSkins(const std::string& dots, const SceneSettings& settings,
                       bool solidOfStrand) {
  StringLineSource source(dots);
  OutputStream sink = OutputStream::inMemory();
  OutputStream console = OutputStream::inMemory();
  ProbeForm form(settings, sink);
  writeChain(source, dots.size() + 2, settings, form, console);

  // The whole model's solid, each piece with its strand.
  Solid solid;
  std::map<std::int64_t, std::vector<DotPoint>> dotsOf;  // every strand's dots in order
  // Kept in the order walked, because the cause of a hidden triangle is named by its dot's place
  // in the strand.
  for (const auto& [strand, dot] : form.spheres) {
    solid.addSphere(dot, strand);
    dotsOf[strand].push_back(dot);
  }
  for (const auto& [strand, a, b] : form.cones) solid.addRoundCone(a, b, strand);
  // Must follow the last piece: the queries below find pieces through this grid.
  solid.index();

  SkinFigures f;
  for (const StrandTriangles& s : form.strands) {
    const auto depthIn = [&](const Vec3& p, double& radius) {
      return solidOfStrand ? solid.depthAmong(p, radius, s.number, true) : solid.depth(p, radius);
    };
    ++f.strands;
    f.vertices += s.positions.size();
    f.triangles += s.triangles.size();
    for (const Vec3& p : s.positions) {
      double radius;
      const double d = depthIn(p, radius);
      // The rounding of the stored floats, and of the doubles they come
      // from at the size of the pieces around (a cone's tip near 0, say).
      const double scale = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
      // Rounding to float32 shifts a coordinate by at most 2^-24 of its size; 2^-21 leaves eight
      // times that, or about 4.8e-5 at coordinate 100.
      const double tolerance = scale * 0x1p-21 + solid.sizeNear(p) * 1e-12 + radius * 1e-9;
      // A vertex in no piece's box comes back at DBL_MAX and so counts as outside.
      if (d > tolerance) {
        ++f.outside;
        if (f.outsideAt.size() < 16) f.outsideAt.push_back(p);
        f.worstOutside = std::max(f.worstOutside, d / radius);
      } else if (d < -tolerance) {
        ++f.inside;
        if (f.insideAt.size() < 16) f.insideAt.push_back(p);
        f.worstInside = std::max(f.worstInside, -d / radius);
      }
      double ownRadius;
      // A separate check, since a vertex on another strand's surface would pass the test against
      // the whole model.
      const double own = solid.nearestSurface(p, ownRadius, s.number);
      if (own > scale * 0x1p-21 + solid.sizeNear(p) * 1e-12 + ownRadius * 1e-9) {
        ++f.offOwnPieces;
        if (f.offOwnAt.size() < 16) f.offOwnAt.push_back(p);
      }
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    std::vector<std::uint32_t> parent(s.positions.size());
    std::iota(parent.begin(), parent.end(), 0u);
    double volume = 0;
    for (const Triangle& t : s.triangles) {
      if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) ++f.degenerate;
      // Corners are taken in winding order, so two neighbours wound alike use their common edge in
      // opposite directions: (0, 1, 2) gives 0-1 and (1, 0, 3) gives 1-0.
      for (int c = 0; c < 3; ++c) ++directed[{t[c], t[(c + 1) % 3]}];
      // Joins the sets of the three corners, so triangles that share a vertex number end up in one
      // shell.
      parent[findRoot(parent, t[0])] = findRoot(parent, t[1]);
      parent[findRoot(parent, t[1])] = findRoot(parent, t[2]);
      const Vec3 &a = s.positions[t[0]], &b = s.positions[t[1]], &c = s.positions[t[2]];
      // The signed volume of the tetrahedron from the origin to the triangle. Over a closed skin
      // wound outwards the sum is the enclosed volume, and wound inwards it is negative. Corners
      // (1, 0, 0), (0, 1, 0) and (0, 0, 1) add 1/6.
      volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                 a.z * (b.x * c.y - b.y * c.x)) /
                6.0;
      const Vec3 centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
      const double spread = std::max(
          {magnitude(minus(a, centre)), magnitude(minus(b, centre)), magnitude(minus(c, centre))});
      const double scale = std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)});
      // How deep a centre may lie for a flat triangle whose corners are on
      // a surface of curvature radius `radius`.
      const auto allowed = [&](double radius) {
        // The sag of a flat triangle below a sphere through its corners. Radius 1 and spread 0.6
        // give 1 - 0.8 = 0.2, so 0.21 with the 1% share. The first case keeps the root's argument
        // from going negative.
        const double flat =
            spread >= radius ? radius : radius - std::sqrt(radius * radius - spread * spread);
        return 0.01 * radius + flat + scale * 0x1p-21;
      };
      double radius;
      const double d = depthIn(centre, radius);
      double ownRadius;
      const double onOwn = solid.nearestSurface(centre, ownRadius, s.number);
      double otherRadius;
      const double other = solid.depthAmong(centre, otherRadius, s.number, false);
      // A centre off its own strand's surface is still accepted inside another strand's solid,
      // where a closing disc belongs.
      if (onOwn > allowed(ownRadius) && other > scale * 0x1p-21 + solid.sizeNear(centre) * 1e-12) {
        ++f.strayTriangles;
        if (f.strayAt.size() < 16) f.strayAt.push_back(centre);
      }
      if (d < -allowed(radius)) {
        ++f.hidden;
        ++f.hiddenByStrand[s.number];
        double r;
        const bool byOwn = solid.depthAmong(centre, r, s.number, true) < -allowed(r);
        const bool byOther = other < -allowed(otherRadius);
        // Holds unless another strand's solid also covers the centre, which the branches below
        // sort out.
        std::string cause = "own strand";
        if (byOwn && byOther) {
          cause = onOwn > allowed(ownRadius) ? "closing disc" : "own strand and another";
        } else if (byOther) {
          // Where along its strand: by the dot whose sphere is nearest.
          const std::vector<DotPoint>& strandDots = dotsOf[s.number];
          std::size_t nearest = 0;
          double least = DBL_MAX;
          for (std::size_t i = 0; i < strandDots.size(); ++i) {
            // Measured to the dot's surface, so a large dot can be nearest although a small one's
            // centre is closer.
            const double gap =
                magnitude(minus(centre, centreOf(strandDots[i]))) - std::fabs(strandDots[i].radius);
            if (gap < least) least = gap, nearest = i;
          }
          // The first dot is tested before the last, so a strand of one dot reports "first dot".
          cause = nearest == 0 ? "first dot" : nearest + 1 == strandDots.size() ? "last dot" : "between";
          cause += " under another strand";
        }
        ++f.hiddenByCause[cause];
      }
    }
    for (const auto& [edge, count] : directed) {
      const auto back = directed.find({edge.second, edge.first});
      // Each faulty direction counts by itself: an edge used by one triangle adds 1, and one used
      // twice forward and once back adds 2.
      if (count != 1 || back == directed.end() || back->second != 1) ++f.unpairedEdges;
    }
    std::vector<char> used(s.positions.size(), 0);
    // Marks roots through triangles, so a vertex that no triangle uses does not count as a shell.
    for (const Triangle& t : s.triangles) used[findRoot(parent, t[0])] = 1;
    f.shells += static_cast<std::uint64_t>(std::count(used.begin(), used.end(), 1));
    // Tests the strand's total, not each shell's, and the negation counts a NaN volume too.
    if (!(volume > 0)) ++f.shellsWithoutVolume;
  }
  return f;
}

}  // namespace huva::testing
