#include "geometry/skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace huva {
namespace {

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double inner(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(Vec3 a) { return std::sqrt(inner(a, a)); }
Vec3 normalized(Vec3 a) { return (1.0 / norm(a)) * a; }
Vec3 centreOf(const DotPoint& d) { return {d.x, d.y, d.z}; }
bool samePoint(const DotPoint& a, const DotPoint& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.radius == b.radius;
}

// The float32 spacing near `d`: positions closer than this may be stored as one.
double storedSpacing(const DotPoint& d) {
  const double magnitude =
      std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) + std::fabs(d.radius);
  return magnitude * 0x1p-22;
}

// `n` (a unit vector) where it lies outside the cone of `axis` whose
// touching circle is at n.axis = sine: on the side past the circle
// (`ahead`) or behind it; else the point of that circle on n's meridian.
Vec3 ontoCircle(Vec3 n, Vec3 axis, double sine, double cosine, bool ahead) {
  const double along = n.x * axis.x + n.y * axis.y + n.z * axis.z;
  if (ahead ? along >= sine : along <= sine) return n;
  const Vec3 across{n.x - along * axis.x, n.y - along * axis.y, n.z - along * axis.z};
  const double length = std::sqrt(across.x * across.x + across.y * across.y + across.z * across.z);
  if (length < 1e-12) return n;
  const double k = cosine / length;
  return {k * across.x + sine * axis.x, k * across.y + sine * axis.y, k * across.z + sine * axis.z};
}

// A bend sharper than this (radians) is taken as the strand turning back.
constexpr double FOLD_ANGLE = 0.995 * std::numbers::pi;

// How far (radians) the circle where another sphere cuts a run's first dot
// must stay inside the cap behind the dot's first circle.
constexpr double CUT_MARGIN = 1e-6;

// How far short of the next dot's circle (a share of the side line) a run's
// first cone must leave the sphere of another dot it starts in.
constexpr double LEAVING_MARGIN = 1e-3;

// How far inside a sibling's touching cap (in n.axis) every level of a
// zone's column must lie for the column to be left out.
constexpr double COVER_MARGIN = 1e-6;

}  // namespace

Vec3 StrandSkin::Turn::operator()(Vec3 v) const {
  return cosine * v + sine * cross(axis, v) + ((1.0 - cosine) * inner(axis, v)) * axis;
}

StrandSkin::StrandSkin(const Tessellator& tessellator, PartSink& sink)
    : tessellator_(tessellator),
      sink_(sink),
      n_(tessellator.segments()),
      step_(std::numbers::pi / ((tessellator.segments() + 1) / 2)) {
  for (int i = 0; i < n_; ++i) {
    ringLocal_.push_back(static_cast<std::uint32_t>(i));
    const double angle = 2.0 * std::numbers::pi * i / n_;
    ringCos_.push_back(std::cos(angle));
    ringSin_.push_back(std::sin(angle));
  }
}

bool StrandSkin::hasCone(const DotPoint& from, const DotPoint& to) {
  if (!(from.radius > 0.0) || !(to.radius > 0.0)) return false;
  const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!std::isfinite(length)) return false;
  const double rise = std::fabs(from.radius - to.radius);
  if (!(length > rise)) return false;
  // Its side must be longer than the stored positions can tell apart.
  const double side = std::sqrt((length - rise) * (length + rise));
  return side > 8.0 * std::max(storedSpacing(from), storedSpacing(to));
}

StrandSkin::Cone StrandSkin::coneOf(const DotPoint& from, const DotPoint& to) {
  const Vec3 d = centreOf(to) - centreOf(from);
  const double length = norm(d);
  Cone c;
  c.axis = (1.0 / length) * d;
  c.sine = (from.radius - to.radius) / length;
  c.cosine = std::sqrt((1.0 - c.sine) * (1.0 + c.sine));
  c.polar = std::atan2(c.sine, c.cosine);  // once per cone: its two zones share it
  return c;
}

void StrandSkin::setMeasuring(bool measuring, bool bounds) {
  measuring_ = measuring;
  bounds_ = bounds;
}

void StrandSkin::setSibling(const DotPoint* from, const DotPoint* to) {
  sibling_ = from != nullptr && to != nullptr;
  if (sibling_) {
    siblingFrom_ = *from;
    siblingTo_ = *to;
  }
}

bool StrandSkin::coverFrom(const DotPoint& cur, const DotPoint& from, const DotPoint& to) {
  if (!samePoint(from, cur) || !hasCone(from, to)) return false;
  cover_ = coneOf(from, to);
  // The cap of the sphere beyond the cone's touching circle lies inside
  // the cone piece where the cap is no more than a half sphere (so that a
  // column inside it at every level is inside it all along) and ends
  // before the piece's far circle.
  const double length = norm(centreOf(to) - centreOf(from));
  return cover_.sine >= 0.0 && cur.radius < length + to.radius * cover_.sine;
}

void StrandSkin::takeOverPart(const TakeOver& t, const DotPoint* from, const DotPoint* to,
                              MeshPart& part) {
  const bool measuring = measuring_;
  measuring_ = false;
  Cone in, out;
  in.axis = t.inAxis;
  in.sine = t.inSine;
  in.cosine = t.inCosine;
  in.polar = t.inPolar;
  out.axis = t.outAxis;
  out.sine = t.outSine;
  out.cosine = t.outCosine;
  out.polar = t.outPolar;
  part.clear();
  if (planZone(t.prev, t.cur, in, out, t.next, t.u, t.v, &t.cut)) {
    covering_ = from && to && coverFrom(t.cur, *from, *to);
    part_.clear();
    zoneGrid(nullptr);
    if (covering_) contractCovered();
    const std::size_t n = static_cast<std::size_t>(n_);
    const std::size_t rows = grid_.size() / n;
    for (int j = 1; j + 1 < n_; ++j) addTriangle(grid_[0], grid_[j + 1], grid_[j]);
    for (std::size_t l = 0; l + 1 < rows; ++l) band(&grid_[l * n], &grid_[(l + 1) * n]);
    covering_ = false;
    part.positions = part_.positions;
    part.ownNormals = part_.ownNormals;
    part.ownTriangles = part_.ownTriangles;
    part_.clear();
  }
  measuring_ = measuring;
}

void StrandSkin::startStrand(const DotPoint* closesFrom) {
  sibling_ = false;
  strandVertices_ = 0;
  runDots_ = 0;
  pending_ = false;
  looping_ = false;
  loopPossible_ = closesFrom != nullptr;
  if (closesFrom) loopLast_ = *closesFrom;
}

bool StrandSkin::capWithin(const DotPoint& dot, const Cone& out, const DotPoint& around) {
  // The cap's farthest point from the other centre: straight away from it
  // if that direction is in the cap, else on the touching circle.
  const Vec3 w = centreOf(dot) - centreOf(around);
  const double distance = norm(w);
  const double r = dot.radius;
  double farthest = distance + r;
  if (distance > 0.0 && inner(w, out.axis) > out.sine * distance) {
    const Vec3 across = w - inner(w, out.axis) * out.axis;
    const double acrossLength = norm(across);
    const double outward = out.cosine * acrossLength + out.sine * inner(w, out.axis);
    farthest = std::sqrt(std::max(0.0, distance * distance + r * r + 2.0 * r * outward));
  }
  return farthest <= std::fabs(around.radius);
}

void StrandSkin::dot(const DotPoint& d, const DotPoint* around, const DotPoint* cutBy) {
  if (pending_ && samePoint(d, pendingTo_)) {
    pending_ = false;
    append(d);
    return;
  }
  endRun();
  const bool branch = branchArmed_ && samePoint(d, heldCur_);
  branchArmed_ = false;
  if (d.radius > 0.0) {
    cur_ = d;
    cutLone_ = cutBy != nullptr;
    if (cutBy) cutBy_ = *cutBy;
    runDots_ = 1;
    foreignStart_ = false;
    branchStart_ = branch;
    startsInside_ = around != nullptr;
    if (around) around_ = *around;
    return;
  }
  loopPossible_ = false;
  part_.clear();
  tessellator_.sphere(d, part_);  // a negative radius: the sphere of its size
  emitTessellated();
}

void StrandSkin::join(const DotPoint& from, const DotPoint& to, const DotPoint& base,
                      const DotPoint& apex) {
  if (!hasCone(from, to)) {
    endRun();
    loopPossible_ = false;
    part_.clear();
    tessellator_.frustum(base, apex, part_);
    emitTessellated();
    return;
  }
  if (runDots_ == 0 || !samePoint(from, cur_) || pending_) {
    // A bridge from the last dot of the strand before.
    endRun();
    cur_ = from;
    runDots_ = 1;
    foreignStart_ = true;
    startsInside_ = false;
    branchStart_ = false;
  }
  branchArmed_ = false;
  pending_ = true;
  pendingTo_ = to;
}

void StrandSkin::finishStrand(bool hold) {
  if (pending_ && runDots_ == 2 && samePoint(pendingTo_, prev_)) {
    // Closing a chain of two dots goes back along its only cone: the solid
    // is that of the cone alone.
    pending_ = false;
  }
  if (pending_) {
    // The closing connector of /c: back to the first dot of this loop, or
    // into a dot of the first strand.
    pending_ = false;
    const bool closing = looping_ && samePoint(pendingTo_, loopFirst_);
    append(pendingTo_);
    if (closing && looping_) {
      closeLoop();
    } else {
      if (looping_) capLoopStart();
      endAt(true);
    }
    runDots_ = 0;
    return;
  }
  if (hold && runDots_ >= 2 && !looping_) {
    held_ = true;
    return;
  }
  endRun();
}

void StrandSkin::releaseEnd(const DotPoint* from, const DotPoint* to) {
  if (!held_) return;
  held_ = false;
  bool branch = false;
  if (from && to && samePoint(*from, cur_) && hasCone(*from, *to)) {
    const Cone out = coneOf(cur_, *to);
    branch = planZone(prev_, cur_, in_, out, *to, u_, v_, &ringCut_) &&
             pinchesOnBothCones(prev_, cur_, in_, out, *to);
  }
  if (branch) {
    heldPrev_ = prev_;
    heldCur_ = cur_;
    heldIn_ = in_;
    heldU_ = u_;
    heldV_ = v_;
    heldCut_ = ringCut_;
  }
  branchArmed_ = branch;
  endAt(branch);
  runDots_ = 0;
}

void StrandSkin::endRun() {
  pending_ = false;
  if (runDots_ == 1 && !foreignStart_ && cutLone_) {
    part_.clear();
    cutSphere(cur_, cutBy_, part_);
    part_.normals = part_.ownNormals;
    part_.triangles = part_.ownTriangles;
    emitTessellated();
  } else if (runDots_ == 1 && !foreignStart_) {
    part_.clear();
    tessellator_.sphere(cur_, part_);
    emitTessellated();
  } else if (runDots_ >= 2) {
    if (looping_) capLoopStart();
    endAt(false);
  }
  runDots_ = 0;
  cutLone_ = false;
}

bool StrandSkin::loneCut(const DotPoint& dot, const DotPoint& by, double& sine) const {
  const double r = dot.radius, big = by.radius;
  if (!(r > 0.0) || !(big > 0.0)) return false;
  const double distance = norm(centreOf(by) - centreOf(dot));
  if (!(distance > 0.0) || !std::isfinite(distance)) return false;
  // |c + r n - f| = big where n.e = sine.
  sine = (distance * distance + (r - big) * (r + big)) / (2.0 * r * distance);
  const double limit = std::cos(step_);
  if (!(sine > -limit && sine < limit)) return false;
  // The circle's sides must be longer than the stored positions can tell apart.
  const double side = 2.0 * std::numbers::pi * r * std::sqrt((1.0 - sine) * (1.0 + sine)) / n_;
  return side > 8.0 * storedSpacing(dot);
}

void StrandSkin::cutSphere(const DotPoint& dot, const DotPoint& by, MeshPart& part) const {
  double sine = 0.0;
  loneCut(dot, by, sine);
  const Vec3 centre = centreOf(dot);
  const double r = dot.radius;
  const Vec3 w = normalized(centreOf(by) - centre);
  const double cosine = std::sqrt((1.0 - sine) * (1.0 + sine));
  Vec3 u, v;
  frameAcross(w, u, v);
  // Levels from the pole facing away from `by` to the circle, as a run's
  // first cap is laid out up to its touching circle.
  const double top = std::atan2(sine, cosine);
  const double span = top + std::numbers::pi / 2;
  const int levels = std::max(1, static_cast<int>(std::ceil(span / step_ - 1e-9)));
  const std::size_t n = static_cast<std::size_t>(n_);
  part.positions.push_back(centre - r * w);
  part.ownNormals.push_back(-1.0 * w);
  const auto id = [n](int l, std::size_t i) {
    return static_cast<std::uint32_t>(l == 0 ? 0 : 1 + (static_cast<std::size_t>(l) - 1) * n + i);
  };
  for (int l = 1; l <= levels; ++l) {
    const double polar = l == levels ? top : -std::numbers::pi / 2 + span * l / levels;
    const double c = l == levels ? cosine : std::cos(polar);
    const double s = l == levels ? sine : std::sin(polar);
    for (int i = 0; i < n_; ++i) {
      const Vec3 normal = c * ringDirection(u, v, i) + s * w;
      part.positions.push_back(centre + r * normal);
      part.ownNormals.push_back(normal);
    }
  }
  // The bands as band() makes them, the pole's row collapsed.
  for (int l = 0; l < levels; ++l) {
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t k = (j + 1) % n;
      if (l > 0) part.ownTriangles.push_back({id(l, j), id(l, k), id(l + 1, k)});
      part.ownTriangles.push_back({id(l, j), id(l + 1, k), id(l + 1, j)});
    }
  }
  // The disc across the circle, facing `by`.
  for (std::size_t j = 1; j + 1 < n; ++j) {
    part.ownTriangles.push_back({id(levels, 0), id(levels, j), id(levels, j + 1)});
  }
}

void StrandSkin::append(const DotPoint& next) {
  cutLone_ = false;  // the dot is not alone
  const Cone out = coneOf(cur_, next);
  if (runDots_ >= 2 && !dotZone(out, next)) {
    // A fold: the run ends here and a new one starts at the same dot.
    if (looping_) capLoopStart();
    endAt(false);
    runDots_ = 1;
    foreignStart_ = false;
    startsInside_ = false;
    branchStart_ = false;
  }
  if (runDots_ == 1) {
    // The first dot of a strand that /c closes may open a loop.
    const bool loop = loopPossible_ && !foreignStart_ && !startsInside_ && strandVertices_ == 0 &&
                      hasCone(loopLast_, cur_) && !samePoint(loopLast_, next) &&
                      startLoop(out, next);
    if (!loop) startRun(out, next);
  }
  loopPossible_ = false;
  prev_ = cur_;
  cur_ = next;
  in_ = out;
  ++runDots_;
}

Vec3 StrandSkin::ringDirection(const Vec3& u, const Vec3& v, int i) const {
  return ringCos_[static_cast<std::size_t>(i)] * u + ringSin_[static_cast<std::size_t>(i)] * v;
}

void StrandSkin::beginPart() {
  part_.clear();
  if (!ringIds_.empty() && runDots_ >= 2) {
    part_.earlier = ringIds_;
    part_.positions = ringPositions_;
    if (!measuring_) part_.ownNormals = ringNormals_;
  }
  countedTriangles_ = 0;
}

// Both are made inline into every loop that makes a zone, a band or a cap:
// called, they were 9% and 5.5% of a .ply's instructions, and inlining
// them took the .ply of 100,000 helix dots at /r 24 from 4.18 to 3.79
// billion (callgrind, bench/README.md).
[[gnu::always_inline]] inline std::uint32_t StrandSkin::addVertex(const Vec3& position,
                                                                  const Vec3& normal) {
  part_.positions.push_back(position);
  if (!measuring_) part_.ownNormals.push_back(normal);
  return static_cast<std::uint32_t>(part_.positions.size() - 1);
}

[[gnu::always_inline]] inline void StrandSkin::addTriangle(std::uint32_t a, std::uint32_t b,
                                                             std::uint32_t c) {
  if (a == b || b == c || a == c) return;  // a collapsed column of a zone
  if (measuring_) {
    ++countedTriangles_;
    return;
  }
  part_.ownTriangles.push_back({a, b, c});
}

void StrandSkin::band(const std::uint32_t* from, const std::uint32_t* to) {
  // The last quad wraps round to column 0 (no modulo in the loop).
  const int last = n_ - 1;
  for (int j = 0; j < last; ++j) {
    addTriangle(from[j], from[j + 1], to[j + 1]);
    addTriangle(from[j], to[j + 1], to[j]);
  }
  addTriangle(from[last], from[0], to[0]);
  addTriangle(from[last], to[0], to[last]);
}

void StrandSkin::keepRing(const std::uint32_t* ring) {
  const std::uint32_t firstNew = static_cast<std::uint32_t>(part_.earlier.size());
  ringIds_.resize(n_);
  ringPositions_.resize(n_);
  ringNormals_.resize(n_);
  for (int i = 0; i < n_; ++i) {
    const std::uint32_t local = ring[i];
    ringIds_[i] = local < firstNew ? part_.earlier[local] : strandVertices_ + (local - firstNew);
    ringPositions_[i] = part_.positions[local];
    if (!measuring_) ringNormals_[i] = part_.ownNormals[local];
  }
}

void StrandSkin::emitPart() {
  if (measuring_) {
    if (countedTriangles_ > 0 || part_.newVertices() > 0) sink_.count(part_, countedTriangles_);
    strandVertices_ += static_cast<std::uint32_t>(part_.newVertices());
    countedTriangles_ = 0;
    return;
  }
  part_.normals = part_.ownNormals;
  part_.triangles = part_.ownTriangles;
  if (!part_.triangles.empty() || part_.newVertices() > 0) sink_.take(part_);
  strandVertices_ += static_cast<std::uint32_t>(part_.newVertices());
}

void StrandSkin::emitTessellated() {
  if (part_.triangles.empty()) return;
  sink_.take(part_);
  strandVertices_ += static_cast<std::uint32_t>(part_.positions.size());
}

// The first cone of a run: the cap of the first dot (or the disc of a
// bridge) up to the cone's touching circle on it; or, for a strand that
// starts from the last dot of the one before, the zone between that
// strand's last cone and this first one; or the cap's part outside a
// sphere of another strand that cuts it.
void StrandSkin::startRun(const Cone& out, const DotPoint& next) {
  const bool inside = startsInside_ && capWithin(cur_, out, around_);
  const bool sibling = sibling_;
  sibling_ = false;
  if (!foreignStart_ && branchStart_ &&
      planZone(heldPrev_, cur_, heldIn_, out, next, heldU_, heldV_, &heldCut_)) {
    if (measuring_) {
      // The writer may learn of a sibling later and count the zone again.
      takeOver_ = TakeOver{heldPrev_, cur_, next, heldIn_.axis, out.axis, heldU_, heldV_,
                           heldIn_.sine, heldIn_.cosine, heldIn_.polar,
                           out.sine, out.cosine, out.polar, heldCut_};
      tookOver_ = true;
    }
    covering_ = sibling && coverFrom(cur_, siblingFrom_, siblingTo_);
    startWithZone();
    covering_ = false;
    return;
  }
  if (!foreignStart_ && !inside && startsInside_ && planCutStart(out, next)) {
    startWithZone();
    return;
  }
  const Vec3 w = out.axis;
  frameAcross(w, u_, v_);

  part_.clear();
  const Vec3 centre = centreOf(cur_);
  const double r = cur_.radius;
  const std::size_t n = static_cast<std::size_t>(n_);
  grid_.assign(n, 0);
  ringCut_.assign(n, 0.0);
  if (foreignStart_ || inside) {
    // Inside another dot, the run starts where its cone leaves that dot's
    // sphere, if every side line leaves it before the next dot's circle.
    const bool leaves = !foreignStart_ && leavingCuts(out, next);
    for (int i = 0; i < n_; ++i) {
      const Vec3 normal = out.cosine * ringDirection(u_, v_, i) + out.sine * w;
      Vec3 position = centre + r * normal;
      if (leaves) {
        const double t = cut_[static_cast<std::size_t>(i)];
        position = position + t * ((centreOf(next) + next.radius * normal) - position);
        ringCut_[static_cast<std::size_t>(i)] = t;
      }
      grid_[i] = addVertex(position, normal);
    }
    for (int j = 1; j + 1 < n_; ++j) addTriangle(grid_[0], grid_[j + 1], grid_[j]);
  } else {
    // Levels from the pole behind the dot to the touching circle.
    const double top = out.polar;
    const double span = top + std::numbers::pi / 2;
    const int levels = std::max(1, static_cast<int>(std::ceil(span / step_ - 1e-9)));
    grid_.assign(n * (levels + 1), 0);
    const std::uint32_t pole = addVertex(centre - r * w, -1.0 * w);
    for (int i = 0; i < n_; ++i) grid_[i] = pole;
    for (int l = 1; l <= levels; ++l) {
      const double polar = l == levels ? top : -std::numbers::pi / 2 + span * l / levels;
      const double c = l == levels ? out.cosine : std::cos(polar);
      const double s = l == levels ? out.sine : std::sin(polar);
      for (int i = 0; i < n_; ++i) {
        const Vec3 normal = c * ringDirection(u_, v_, i) + s * w;
        grid_[l * n + i] = addVertex(centre + r * normal, normal);
      }
    }
    for (int l = 0; l < levels; ++l) band(&grid_[l * n], &grid_[(l + 1) * n]);
    grid_.erase(grid_.begin(), grid_.begin() + static_cast<std::ptrdiff_t>(levels * n));
  }
  keepRing(grid_.data());
  emitPart();
}

bool StrandSkin::leavingCuts(const Cone& out, const DotPoint& next) {
  const std::size_t n = static_cast<std::size_t>(n_);
  cut_.assign(n, 0.0);
  const Vec3 other = centreOf(around_);
  const double big = std::fabs(around_.radius);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 normal = out.cosine * ringDirection(u_, v_, static_cast<int>(i)) + out.sine * out.axis;
    const Vec3 from = centreOf(cur_) + cur_.radius * normal;
    const Vec3 side = (centreOf(next) + next.radius * normal) - from;
    // |from + t side - other| = big: the root where the side line leaves.
    const Vec3 w = from - other;
    const double a = inner(side, side);
    const double b = 2.0 * inner(side, w);
    const double c = (norm(w) - big) * (norm(w) + big);
    if (!(a > 0.0) || c > 0.0) return false;
    const double q = -0.5 * (b + std::copysign(std::sqrt(b * b - 4.0 * a * c), b));
    const double t = q == 0.0 ? 0.0 : std::max(q / a, c / q);
    if (!(t >= 0.0 && t < 1.0 - LEAVING_MARGIN)) return false;
    cut_[i] = t;
  }
  return true;
}

bool StrandSkin::planCutStart(const Cone& out, const DotPoint& next) {
  const Vec3 w = centreOf(cur_) - centreOf(around_);
  const double distance = norm(w);
  const double r = cur_.radius, big = std::fabs(around_.radius);
  if (!(distance > 0.0)) return false;
  // The two spheres meet where n.d = k, n a unit vector from cur_'s centre
  // and d the direction from the other centre to it; the other sphere
  // holds the cap n.d < k of this one.
  const double k = ((big - distance) * (big + distance) - r * r) / (2.0 * r * distance);
  if (!(k > -1.0 && k < 1.0)) return false;
  const Vec3 d = (1.0 / distance) * w;
  // That cap (about -d, of angular radius acos(-k)) must lie within the
  // one behind the first circle (about -axis, of acos(-sine)).
  const double apart = std::acos(std::clamp(inner(d, out.axis), -1.0, 1.0));
  if (!(apart + std::acos(-k) < std::acos(-out.sine) - CUT_MARGIN)) return false;
  // The circle where they meet is the zone's incoming circle, as though a
  // cone came in along d and touched the sphere there.
  Cone in;
  in.axis = d;
  in.sine = k;
  in.cosine = std::sqrt((1.0 - k) * (1.0 + k));
  in.polar = std::atan2(in.sine, in.cosine);
  Vec3 u, v;
  frameAcross(d, u, v);
  return planZone(cur_, cur_, in, out, next, u, v, nullptr);
}

bool StrandSkin::pinchesOnBothCones(const DotPoint& prev, const DotPoint& cur, const Cone& in,
                                    const Cone& out, const DotPoint& next) const {
  const Vec3 a = in.axis, b = out.axis;
  const Vec3 centre = centreOf(cur), prevCentre = centreOf(prev), nextCentre = centreOf(next);
  const double r = cur.radius;
  const Vec3 m = (1.0 / in.cosine) * a + (1.0 / out.cosine) * b;
  const double h = r * (in.sine / in.cosine + out.sine / out.cosine);
  const double inLength = norm(centre - prevCentre), outLength = norm(nextCentre - centre);
  const double room = 1e-9 * (inLength + outLength + r) + 8.0 * storedSpacing(cur);
  // Whether `x` lies between the touching circles of the cone from `from`
  // (of radius `rf`) along `axis` over `length` to a dot of radius `rt`.
  const auto between = [&](Vec3 x, Vec3 from, Vec3 axis, double sine, double length, double rf,
                           double rt) {
    const double along = inner(x - from, axis);
    return along >= rf * sine - room && along <= length + rt * sine + room;
  };
  for (std::size_t i = 0; i < static_cast<std::size_t>(n_); ++i) {
    const Vec3& na = columnIn_[i];
    const Vec3& nb = columnOut_[i];
    const Vec3& pa = columnInPoint_[i];
    const Vec3& pb = columnOutPoint_[i];
    if (inner(na, b) > out.sine) {
      const Vec3 side = (prevCentre + prev.radius * na) - pa;
      const double along = inner(side, m);
      const double t = along < 0.0 ? (h - inner(pa - centre, m)) / along : 2.0;
      const Vec3 x = pa + std::max(t, 0.0) * side;
      if (!between(x, centre, b, out.sine, outLength, r, next.radius)) return false;
    } else if (inner(nb, a) < in.sine) {
      const Vec3 side = (nextCentre + next.radius * nb) - pb;
      const double along = inner(side, m);
      const double t = along > 0.0 ? (h - inner(pb - centre, m)) / along : 2.0;
      const Vec3 x = pb + std::max(t, 0.0) * side;
      if (!between(x, prevCentre, a, in.sine, inLength, prev.radius, r)) return false;
    }
  }
  return true;
}

void StrandSkin::startWithZone() {
  const std::size_t n = static_cast<std::size_t>(n_);
  part_.clear();
  countedTriangles_ = 0;
  zoneGrid(nullptr);
  if (covering_) contractCovered();
  const std::size_t rows = grid_.size() / n;
  // The first ring lies on the surface of the convex solid that holds it
  // (the other sphere, or the last cone of the strand before with its two
  // spheres): the fan across it lies inside that solid.
  for (int j = 1; j + 1 < n_; ++j) addTriangle(grid_[0], grid_[j + 1], grid_[j]);
  for (std::size_t l = 0; l + 1 < rows; ++l) band(&grid_[l * n], &grid_[(l + 1) * n]);
  keepRing(&grid_[(rows - 1) * n]);
  ringCut_ = cut_;
  u_ = zone_.u2;
  v_ = zone_.v2;
  emitPart();
}

// The planned zone's columns: each ring direction, its point and normal on
// the incoming circle and on the outgoing one.
void StrandSkin::fillColumns() {
  const Zone& z = zone_;
  const std::size_t n = static_cast<std::size_t>(n_);
  const Vec3 u = z.u, v = z.v;
  const Vec3 a = z.in.axis, b = z.out.axis;
  const Cone& in = z.in;
  const Cone& out = z.out;
  const double r = z.radius;
  columnDirection_.resize(n);
  columnIn_.resize(n);
  columnOut_.resize(n);
  columnInPoint_.resize(n);
  columnOutPoint_.resize(n);
  // Written out a coordinate at a time, in the order of the vector
  // operations: built as vectors, the compiler put each through the stack
  // and loaded it back whole, which stalled on every column (a third of
  // this function's time under perf).
  const Vec3 u2 = z.u2, v2 = z.v2, centre = z.centre;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = ringCos_[i], s = ringSin_[i];
    const double ex = c * u.x + s * v.x, ey = c * u.y + s * v.y, ez = c * u.z + s * v.z;
    const double fx = c * u2.x + s * v2.x, fy = c * u2.y + s * v2.y, fz = c * u2.z + s * v2.z;
    const double ax = in.cosine * ex + in.sine * a.x, ay = in.cosine * ey + in.sine * a.y,
                 az = in.cosine * ez + in.sine * a.z;
    const double bx = out.cosine * fx + out.sine * b.x, by = out.cosine * fy + out.sine * b.y,
                 bz = out.cosine * fz + out.sine * b.z;
    Vec3& direction = columnDirection_[i];
    direction.x = ex;
    direction.y = ey;
    direction.z = ez;
    Vec3& na = columnIn_[i];
    na.x = ax;
    na.y = ay;
    na.z = az;
    Vec3& nb = columnOut_[i];
    nb.x = bx;
    nb.y = by;
    nb.z = bz;
    Vec3& pa = columnInPoint_[i];
    pa.x = centre.x + r * ax;
    pa.y = centre.y + r * ay;
    pa.z = centre.z + r * az;
    Vec3& pb = columnOutPoint_[i];
    pb.x = centre.x + r * bx;
    pb.y = centre.y + r * by;
    pb.z = centre.z + r * bz;
  }
}

// Plans the zone of `cur`'s sphere between the cone `in` that comes from
// `prev` (its rings in the frame u, v) and the cone `out` to `next`: the
// turned frame, the levels, and the columns pinched where the cones cross.
// `prevCut`: how far each side line of `in` is cut at `prev` (or null).
// False where the strand folds back at `cur`.
bool StrandSkin::planZone(const DotPoint& prev, const DotPoint& cur, const Cone& in,
                          const Cone& out, const DotPoint& next, const Vec3& u, const Vec3& v,
                          const std::vector<double>* prevCut) {
  Zone& z = zone_;
  z.u = u;
  z.v = v;
  z.in = in;
  z.out = out;
  z.centre = centreOf(cur);
  z.radius = cur.radius;
  const double r = cur.radius;
  const Vec3 a = in.axis, b = out.axis;
  const std::size_t n = static_cast<std::size_t>(n_);

  // The least rotation that turns a onto b.
  z.turn = Turn{};
  z.angle = 0.0;
  const Vec3 normalOfBend = cross(a, b);
  const double sine = norm(normalOfBend), cosine = inner(a, b);
  if (sine > 1e-12) {
    z.turn.axis = (1.0 / sine) * normalOfBend;
    z.angle = std::atan2(sine, cosine);
  } else if (cosine < 0.0) {
    z.turn.axis = u;  // turned right back: any axis across the strand
    z.angle = std::numbers::pi;
  }
  z.turn.cosine = std::cos(z.angle);
  z.turn.sine = std::sin(z.angle);
  const Vec3 turned = z.turn(u);
  z.u2 = normalized(turned - inner(turned, b) * b);
  z.v2 = cross(b, z.u2);

  z.polarIn = in.polar;
  z.polarOut = out.polar;
  z.levels =
      static_cast<int>(std::ceil((z.angle + std::fabs(z.polarOut - z.polarIn)) / step_ - 1e-9));
  z.tolerance = 4.0 * storedSpacing(cur) * (z.levels + 1);

  // Where the cones cross: the columns whose circle point lies inside the
  // other cone meet at one point of the plane the two cones meet in (q.m =
  // h, q from the centre), on a side line of the cone the point lies on. A
  // cut that would pass the far end of its side line is a fold (the strand
  // turns back onto itself there).
  cut_.assign(n, 0.0);
  pinched_.assign(n, 0);
  pinchPositions_.resize(n);
  pinchNormals_.resize(n);
  // Every column's two circle points, once for the plan, the grid and the
  // zone's end, which made them again each (with the measuring skin that
  // only counts, the .ply of 100,000 helix dots at /r 24 went from 4.65 to
  // 4.17 billion instructions under callgrind, bench/README.md).
  fillColumns();
  if (z.angle > FOLD_ANGLE) return false;
  const Vec3 m = (1.0 / in.cosine) * a + (1.0 / out.cosine) * b;
  const double h = r * (in.sine / in.cosine + out.sine / out.cosine);
  const Vec3 prevCentre = centreOf(prev), nextCentre = centreOf(next);
  // A skin that only counts needs which columns are pinched, not where.
  const bool counting = measuring_ && !bounds_;
  for (int i = 0; i < n_; ++i) {
    const Vec3& na = columnIn_[static_cast<std::size_t>(i)];
    const Vec3& nb = columnOut_[static_cast<std::size_t>(i)];
    const Vec3& pa = columnInPoint_[static_cast<std::size_t>(i)];
    const Vec3& pb = columnOutPoint_[static_cast<std::size_t>(i)];
    const bool coveredA = inner(na, b) > out.sine;  // inside the outgoing cone
    const bool coveredB = inner(nb, a) < in.sine;   // inside the incoming cone
    if (!coveredA && !coveredB) continue;
    if (coveredA) {
      const Vec3 side = (prevCentre + prev.radius * na) - pa;
      const double along = inner(side, m);
      const double t = along < 0.0 ? (h - inner(pa - z.centre, m)) / along : 2.0;
      if (!(t <= 1.0 - (prevCut ? (*prevCut)[i] : 0.0))) return false;
      if (counting) {
        pinched_[i] = 1;
        continue;
      }
      pinchPositions_[i] = pa + std::max(t, 0.0) * side;
    } else {
      const Vec3 side = (nextCentre + next.radius * nb) - pb;
      const double along = inner(side, m);
      const double t = along > 0.0 ? (h - inner(pb - z.centre, m)) / along : 2.0;
      if (!(t < 1.0)) return false;
      cut_[i] = std::max(t, 0.0);
      if (counting) {
        pinched_[i] = 1;
        continue;
      }
      pinchPositions_[i] = pb + cut_[i] * side;
    }
    const Vec3 normal = na + nb;
    pinchNormals_[i] = norm(normal) > 1e-6 ? normalized(normal) : na;
    pinched_[i] = 1;
  }
  return true;
}

// The vertex of column i on the planned zone's last ring (on the outgoing
// cone's touching circle), as zoneGrid() makes it.
void StrandSkin::zoneEnd(int i, Vec3& position, Vec3& normal) const {
  const Zone& z = zone_;
  if (pinched_[i]) {
    position = pinchPositions_[i];
    normal = pinchNormals_[i];
    return;
  }
  const std::size_t c = static_cast<std::size_t>(i);
  const Vec3& na = columnIn_[c];
  const Vec3& nb = columnOut_[c];
  const Vec3& pa = columnInPoint_[c];
  const Vec3& pb = columnOutPoint_[c];
  if (z.levels == 0 || norm(pb - pa) < z.tolerance) {
    position = pa;  // a column too short to tell its ends apart
    normal = na;
  } else {
    position = pb;
    normal = nb;
  }
}

// Fills grid_ with the planned zone's vertices, level by level; `given`
// (local indices, or null) are the vertices of the last ring made before.
void StrandSkin::zoneGrid(const std::uint32_t* given) {
  const Zone& z = zone_;
  const std::size_t n = static_cast<std::size_t>(n_);
  const std::size_t rows = static_cast<std::size_t>(std::max(z.levels, 0)) + 1;
  grid_.assign(rows * n, 0);
  // The turn and the polar angle of every level, the same for every column.
  // Without bounds a measuring pass needs only how many vertices there are.
  const bool positions = !measuring_ || bounds_;
  levelTurns_.resize(rows);
  levelPolar_.resize(rows);
  for (int l = 1; positions && l < z.levels; ++l) {
    const double t = static_cast<double>(l) / z.levels;
    Turn& partial = levelTurns_[static_cast<std::size_t>(l)];
    partial = z.turn;
    partial.cosine = std::cos(z.angle * t);
    partial.sine = std::sin(z.angle * t);
    const double polar = z.polarIn + (z.polarOut - z.polarIn) * t;
    levelPolar_[static_cast<std::size_t>(l)] = {std::cos(polar), std::sin(polar), 0.0};
  }
  for (int i = 0; i < n_; ++i) {
    const std::size_t c = static_cast<std::size_t>(i);
    const Vec3& ea = columnDirection_[c];
    const Vec3& na = columnIn_[c];
    const Vec3& nb = columnOut_[c];
    const Vec3& pa = columnInPoint_[c];
    const Vec3& pb = columnOutPoint_[c];
    const bool single = pinched_[i] || z.levels == 0 || norm(pb - pa) < z.tolerance;
    if (single) {
      std::uint32_t id;
      if (given) {
        id = given[i];
      } else {
        Vec3 position, normal;
        zoneEnd(i, position, normal);
        id = addVertex(position, normal);
      }
      for (std::size_t l = 0; l < rows; ++l) grid_[l * n + i] = id;
      continue;
    }
    grid_[i] = addVertex(pa, na);
    if (!positions) {
      for (int l = 1; l < z.levels; ++l) grid_[l * n + i] = addVertex(pa, na);
      grid_[static_cast<std::size_t>(z.levels) * n + i] = given ? given[i] : addVertex(pb, nb);
      continue;
    }
    for (int l = 1; l < z.levels; ++l) {
      const Vec3& polar = levelPolar_[static_cast<std::size_t>(l)];
      Vec3 normal =
          levelTurns_[static_cast<std::size_t>(l)](polar.x * ea + polar.y * z.in.axis);
      // Near the crossing of the circles the zone narrows faster than the
      // turn: a point that strays into a cone goes back onto its circle.
      normal = ontoCircle(normal, z.in.axis, z.in.sine, z.in.cosine, true);
      normal = ontoCircle(normal, z.out.axis, z.out.sine, z.out.cosine, false);
      grid_[l * n + i] = addVertex(z.centre + z.radius * normal, normal);
    }
    grid_[static_cast<std::size_t>(z.levels) * n + i] = given ? given[i] : addVertex(pb, nb);
  }
}

void StrandSkin::contractCovered() {
  if (measuring_) return;  // (never: a sibling is given to the writing pass)
  coverColumns();
  const Zone& z = zone_;
  const std::size_t n = static_cast<std::size_t>(n_);
  // A covered column keeps its two ends: the bands before its last level
  // collapse, and the last spans the column straight across, inside the
  // sphere. The vertices of its other levels go, the rest keep their order.
  std::vector<char> gone(part_.positions.size(), 0);
  for (std::size_t c = 0; c < n; ++c) {
    if (!covered_[c]) continue;
    for (int l = 1; l < z.levels; ++l) {
      std::uint32_t& id = grid_[static_cast<std::size_t>(l) * n + c];
      gone[id] = 1;
      id = grid_[c];
    }
  }
  std::vector<std::uint32_t> renumbered(part_.positions.size());
  std::size_t kept = 0;
  for (std::size_t v = 0; v < part_.positions.size(); ++v) {
    renumbered[v] = static_cast<std::uint32_t>(kept);
    if (gone[v]) continue;
    part_.positions[kept] = part_.positions[v];
    if (!measuring_) part_.ownNormals[kept] = part_.ownNormals[v];
    ++kept;
  }
  part_.positions.resize(kept);
  if (!measuring_) part_.ownNormals.resize(kept);
  for (std::uint32_t& id : grid_) id = renumbered[id];
}

void StrandSkin::coverColumns() {
  const Zone& z = zone_;
  const std::size_t n = static_cast<std::size_t>(n_);
  covered_.assign(n, 0);
  const auto inside = [&](const Vec3& normal) {
    return inner(normal, cover_.axis) > cover_.sine + COVER_MARGIN;
  };
  for (std::size_t c = 0; c < n; ++c) {
    if (pinched_[c] || z.levels < 2 ||
        norm(columnOutPoint_[c] - columnInPoint_[c]) < z.tolerance) {
      continue;
    }
    // Every level's normal as zoneGrid() made it (another function
    // making them again kept ontoCircle from being inlined into zoneGrid).
    bool all = true;
    for (int l = 0; all && l <= z.levels; ++l) {
      all = inside(part_.ownNormals[grid_[static_cast<std::size_t>(l) * n + c]]);
    }
    covered_[c] = all;
  }
}

void StrandSkin::countZone() {
  const Zone& z = zone_;
  const std::size_t n = static_cast<std::size_t>(n_);
  const std::size_t levels = static_cast<std::size_t>(std::max(z.levels, 0));
  // A column too short to tell its ends apart (or pinched) is one vertex
  // in every row, and each band loses the two triangles it would close.
  std::size_t singles = 0;
  for (std::size_t i = 0; i < n; ++i) {
    singles += pinched_[i] || z.levels == 0 ||
               norm(columnOutPoint_[i] - columnInPoint_[i]) < z.tolerance;
  }
  const std::size_t vertices = (n - singles) * (levels + 1) + singles;
  // The band from the kept ring, whose vertices are all other ones, has
  // every triangle.
  const std::size_t triangles = 2 * n + levels * (2 * n - 2 * singles);
  sink_.count(vertices, triangles);
  strandVertices_ += static_cast<std::uint32_t>(vertices);
}

// The planned zone as dotZone() would make it, counted and numbered here:
// zoneGrid() adds a column's vertices one column after the other, one for
// a single column and levels + 1 for any other, and the band from the
// kept ring has all its 2n triangles (see countZone).
void StrandSkin::handPlan() {
  const Zone& z = zone_;
  const std::size_t n = static_cast<std::size_t>(n_);
  const std::uint32_t levels = static_cast<std::uint32_t>(std::max(z.levels, 0));
  nextIds_.resize(n);
  nextPositions_.resize(n);
  nextNormals_.resize(n);
  // Strand numbers from here, after the kept ring's: the last ring as
  // keepRing() would keep it from the made part, its vertices as zoneEnd()
  // gives them.
  std::uint32_t id = strandVertices_;
  std::size_t singles = 0;
  pinchedCount_ = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (pinched_[i]) {
      ++pinchedCount_;
      ++singles;
      nextIds_[i] = id++;
      nextPositions_[i] = pinchPositions_[i];
      nextNormals_[i] = pinchNormals_[i];
    } else if (z.levels == 0 || norm(columnOutPoint_[i] - columnInPoint_[i]) < z.tolerance) {
      ++singles;
      nextIds_[i] = id++;
      nextPositions_[i] = columnInPoint_[i];
      nextNormals_[i] = columnIn_[i];
    } else {
      id += levels + 1;
      nextIds_[i] = id - 1;
      nextPositions_[i] = columnOutPoint_[i];
      nextNormals_[i] = columnOut_[i];
    }
  }
  const std::size_t vertices = id - strandVertices_;
  const std::size_t triangles = 2 * n + levels * (2 * n - 2 * singles);
  planSink_->planned(*this, vertices, triangles);
  ringIds_.swap(nextIds_);
  ringPositions_.swap(nextPositions_);
  ringNormals_.swap(nextNormals_);
  strandVertices_ = id;
}

// The plan, flat: the zone, which columns are pinched, the kept ring's
// numbers and positions, and the pinched columns' points and normals. The
// columns themselves are made again from the zone by the skin that makes it.
std::size_t StrandSkin::planBytes() const {
  const std::size_t n = static_cast<std::size_t>(n_);
  return sizeof(Zone) + n * (1 + sizeof(std::uint32_t) + sizeof(Vec3)) +
         pinchedCount_ * 2 * sizeof(Vec3);
}

void StrandSkin::copyPlan(char* at) const {
  const std::size_t n = static_cast<std::size_t>(n_);
  std::memcpy(at, &zone_, sizeof(Zone));
  at += sizeof(Zone);
  std::memcpy(at, pinched_.data(), n);
  at += n;
  std::memcpy(at, ringIds_.data(), n * sizeof(std::uint32_t));
  at += n * sizeof(std::uint32_t);
  std::memcpy(at, ringPositions_.data(), n * sizeof(Vec3));
  at += n * sizeof(Vec3);
  for (std::size_t i = 0; i < n; ++i) {
    if (!pinched_[i]) continue;
    std::memcpy(at, &pinchPositions_[i], sizeof(Vec3));
    std::memcpy(at + sizeof(Vec3), &pinchNormals_[i], sizeof(Vec3));
    at += 2 * sizeof(Vec3);
  }
}

void StrandSkin::makePlanned(const char* plan) {
  const std::size_t n = static_cast<std::size_t>(n_);
  std::memcpy(&zone_, plan, sizeof(Zone));
  plan += sizeof(Zone);
  pinched_.resize(n);
  std::memcpy(pinched_.data(), plan, n);
  plan += n;
  measuring_ = false;
  part_.clear();
  part_.earlier.resize(n);
  std::memcpy(part_.earlier.data(), plan, n * sizeof(std::uint32_t));
  plan += n * sizeof(std::uint32_t);
  part_.positions.resize(n);
  std::memcpy(part_.positions.data(), plan, n * sizeof(Vec3));
  plan += n * sizeof(Vec3);
  pinchPositions_.resize(n);
  pinchNormals_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!pinched_[i]) continue;
    std::memcpy(&pinchPositions_[i], plan, sizeof(Vec3));
    std::memcpy(&pinchNormals_[i], plan + sizeof(Vec3), sizeof(Vec3));
    plan += 2 * sizeof(Vec3);
  }
  fillColumns();
  // The kept ring's normals belong to vertices written already.
  part_.ownNormals.assign(n, Vec3{});
  countedTriangles_ = 0;
  zoneGrid(nullptr);
  const std::size_t rows = grid_.size() / n;
  band(earlierRing(), &grid_[0]);
  for (std::size_t l = 0; l + 1 < rows; ++l) band(&grid_[l * n], &grid_[(l + 1) * n]);
  part_.normals = part_.ownNormals;
  part_.triangles = part_.ownTriangles;
  sink_.take(part_);
}

// The zone of cur_'s sphere between the cone that comes in (in_) and the
// one that goes out to `next`, with the incoming cone's band before it.
bool StrandSkin::dotZone(const Cone& out, const DotPoint& next) {
  if (!planZone(prev_, cur_, in_, out, next, u_, v_, &ringCut_)) return false;
  const std::size_t n = static_cast<std::size_t>(n_);
  if (measuring_ && !bounds_ && !ringIds_.empty()) {
    // Only the counts: the kept ring's numbers and positions are not read
    // by a skin that only counts, and keep their size.
    countZone();
    ringCut_ = cut_;
    u_ = zone_.u2;
    v_ = zone_.v2;
    return true;
  }
  if (planSink_ != nullptr && !measuring_ && !ringIds_.empty()) {
    handPlan();
    ringCut_ = cut_;
    u_ = zone_.u2;
    v_ = zone_.v2;
    return true;
  }
  beginPart();
  zoneGrid(nullptr);
  const std::size_t rows = grid_.size() / n;
  band(earlierRing(), &grid_[0]);
  for (std::size_t l = 0; l + 1 < rows; ++l) band(&grid_[l * n], &grid_[(l + 1) * n]);
  keepRing(&grid_[(rows - 1) * n]);
  ringCut_ = cut_;
  u_ = zone_.u2;
  v_ = zone_.v2;
  emitPart();
  return true;
}

// A frame across `axis`, from the coordinate axis it leans on least.
void StrandSkin::frameAcross(const Vec3& axis, Vec3& u, Vec3& v) {
  const double ax = std::fabs(axis.x), ay = std::fabs(axis.y), az = std::fabs(axis.z);
  const Vec3 lean =
      ax <= ay && ax <= az ? Vec3{1, 0, 0} : (ay <= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1});
  u = normalized(cross(axis, lean));
  v = cross(axis, u);
}

// The first dot of a closed chain (/c) whose connectors all have their
// cones: its zone between the closing cone and the first one is known
// from the start, and its last ring opens the loop. False where the chain
// cannot close so (the cones fold at the first dot).
bool StrandSkin::startLoop(const Cone& out, const DotPoint& next) {
  const Cone in = coneOf(loopLast_, cur_);
  Vec3 u, v;
  frameAcross(in.axis, u, v);
  if (!planZone(loopLast_, cur_, in, out, next, u, v, nullptr)) return false;
  part_.clear();
  std::vector<std::uint32_t> ring(static_cast<std::size_t>(n_));
  for (int i = 0; i < n_; ++i) {
    Vec3 position, normal;
    zoneEnd(i, position, normal);
    ring[i] = addVertex(position, normal);
  }
  keepRing(ring.data());
  loopIds_ = ringIds_;
  loopPositions_ = ringPositions_;
  loopNormals_ = ringNormals_;
  loopFirst_ = cur_;
  loopSecond_ = next;
  loopOut_ = out;
  ringCut_ = cut_;
  u_ = zone_.u2;
  v_ = zone_.v2;
  loopU_ = u_;
  loopV_ = v_;
  looping_ = true;
  emitPart();  // vertices only: the loop's last part makes their triangles
  return true;
}

// The loop cannot close: the first dot gets its cap after all.
void StrandSkin::capLoopStart() {
  looping_ = false;
  const std::size_t n = static_cast<std::size_t>(n_);
  part_.clear();
  part_.earlier = loopIds_;
  part_.positions = loopPositions_;
  if (!measuring_) part_.ownNormals = loopNormals_;
  const Vec3 centre = centreOf(loopFirst_);
  const double r = loopFirst_.radius;
  const Vec3 w = loopOut_.axis;
  const double top = loopOut_.polar;
  const double span = top + std::numbers::pi / 2;
  const int levels = std::max(1, static_cast<int>(std::ceil(span / step_ - 1e-9)));
  grid_.assign(n * (levels + 1), 0);
  const std::uint32_t pole = addVertex(centre - r * w, -1.0 * w);
  for (int i = 0; i < n_; ++i) grid_[i] = pole;
  for (int l = 1; l < levels; ++l) {
    const double polar = -std::numbers::pi / 2 + span * l / levels;
    for (int i = 0; i < n_; ++i) {
      const Vec3 normal =
          std::cos(polar) * ringDirection(loopU_, loopV_, i) + std::sin(polar) * w;
      grid_[l * n + i] = addVertex(centre + r * normal, normal);
    }
  }
  for (int i = 0; i < n_; ++i) grid_[levels * n + i] = static_cast<std::uint32_t>(i);
  for (int l = 0; l < levels; ++l) band(&grid_[l * n], &grid_[(l + 1) * n]);
  emitPart();
}

// The closing cone's band from the ring kept at the last dot to the first
// dot, and the first dot's zone up to the ring the loop started with.
void StrandSkin::closeLoop() {
  looping_ = false;
  const std::size_t n = static_cast<std::size_t>(n_);
  Vec3 u, v;
  frameAcross(in_.axis, u, v);
  planZone(prev_, cur_, in_, loopOut_, loopSecond_, u, v, nullptr);
  beginPart();
  // The loop's first ring joins the earlier vertices.
  std::vector<std::uint32_t> given(n);
  for (int i = 0; i < n_; ++i) {
    given[i] = static_cast<std::uint32_t>(part_.positions.size());
    part_.earlier.push_back(loopIds_[i]);
    part_.positions.push_back(loopPositions_[i]);
    if (!measuring_) part_.ownNormals.push_back(loopNormals_[i]);
  }
  zoneGrid(given.data());
  const std::size_t rows = grid_.size() / n;
  // The frame carried round the loop may have turned about the axis: ring
  // vertex i at the last dot meets the first dot's vertex nearest to it.
  const double turned = std::atan2(inner(u_, v), inner(u_, u));
  const int shift =
      static_cast<int>(std::lround(turned * n_ / (2.0 * std::numbers::pi)) % n_ + n_) % n_;
  std::vector<std::uint32_t> shifted(n);
  for (int i = 0; i < n_; ++i) shifted[i] = grid_[static_cast<std::size_t>((i + shift) % n_)];
  band(earlierRing(), shifted.data());
  for (std::size_t l = 0; l + 1 < rows; ++l) band(&grid_[l * n], &grid_[(l + 1) * n]);
  ringIds_.clear();
  emitPart();
}

// The last cone of a run: its band up to the touching circle on cur_, then
// the cap beyond it (or a flat disc inside a dot of another strand).
void StrandSkin::endAt(bool foreign) {
  const Vec3 centre = centreOf(cur_);
  const double r = cur_.radius;
  const Vec3 w = in_.axis;
  const std::size_t n = static_cast<std::size_t>(n_);
  beginPart();
  const double bottom = in_.polar;
  const double span = std::numbers::pi / 2 - bottom;
  const int levels = foreign ? 0 : std::max(1, static_cast<int>(std::ceil(span / step_ - 1e-9)));
  grid_.assign(n * (levels + 1), 0);
  for (int i = 0; i < n_; ++i) {
    const Vec3 normal = in_.cosine * ringDirection(u_, v_, i) + in_.sine * w;
    grid_[i] = addVertex(centre + r * normal, normal);
  }
  if (foreign) {
    for (int j = 1; j + 1 < n_; ++j) addTriangle(grid_[0], grid_[j], grid_[j + 1]);
  } else {
    for (int l = 1; l < levels; ++l) {
      const double polar = bottom + span * l / levels;
      const double c = std::cos(polar), s = std::sin(polar);
      for (int i = 0; i < n_; ++i) {
        const Vec3 normal = c * ringDirection(u_, v_, i) + s * w;
        grid_[l * n + i] = addVertex(centre + r * normal, normal);
      }
    }
    const std::uint32_t pole = addVertex(centre + r * w, w);
    for (int i = 0; i < n_; ++i) grid_[levels * n + i] = pole;
    for (int l = 0; l < levels; ++l) band(&grid_[l * n], &grid_[(l + 1) * n]);
  }
  band(earlierRing(), &grid_[0]);
  ringIds_.clear();
  emitPart();
}

}  // namespace huva
