#include "geometry/tessellation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace huva {
namespace {

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 normalized(Vec3 a) {
  double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / length, a.y / length, a.z / length};
}
Vec3 centreOf(const DotPoint& dot) { return {dot.x, dot.y, dot.z}; }

}  // namespace

Tessellator::Tessellator(int segments) : segments_(segments), bands_((segments + 1) / 2) {
  const double turn = 2.0 * std::numbers::pi;
  for (int j = 0; j < segments_; ++j) {
    const double angle = turn * j / segments_;
    cos_.push_back(std::cos(angle));
    sin_.push_back(std::sin(angle));
  }

  // Vertices: the north pole, the rings from north to south, the south pole.
  unitSphere_.push_back({0.0, 1.0, 0.0});
  for (int k = 1; k < bands_; ++k) {
    const double polar = std::numbers::pi * k / bands_;
    const double ringRadius = std::sin(polar);
    const double height = std::cos(polar);
    for (int j = 0; j < segments_; ++j) {
      unitSphere_.push_back({ringRadius * cos_[j], height, ringRadius * sin_[j]});
    }
  }
  unitSphere_.push_back({0.0, -1.0, 0.0});
  unitLow_ = unitHigh_ = unitSphere_[0];
  for (const Vec3& u : unitSphere_) {
    unitLow_ = {std::min(unitLow_.x, u.x), std::min(unitLow_.y, u.y), std::min(unitLow_.z, u.z)};
    unitHigh_ = {std::max(unitHigh_.x, u.x), std::max(unitHigh_.y, u.y),
                 std::max(unitHigh_.z, u.z)};
  }

  const std::uint32_t n = segmentsU();
  const std::uint32_t rings = static_cast<std::uint32_t>(bands_ - 1);
  const std::uint32_t south = 1 + rings * n;
  auto ring = [n](std::uint32_t k, std::uint32_t j) { return 1 + k * n + j % n; };
  for (std::uint32_t j = 0; j < n; ++j) sphereTriangles_.push_back({0, ring(0, j + 1), ring(0, j)});
  for (std::uint32_t k = 0; k + 1 < rings; ++k) {
    for (std::uint32_t j = 0; j < n; ++j) {
      sphereTriangles_.push_back({ring(k, j), ring(k + 1, j + 1), ring(k + 1, j)});
      sphereTriangles_.push_back({ring(k, j), ring(k, j + 1), ring(k + 1, j + 1)});
    }
  }
  for (std::uint32_t j = 0; j < n; ++j) {
    sphereTriangles_.push_back({south, ring(rings - 1, j), ring(rings - 1, j + 1)});
  }

  for (const auto& t : sphereTriangles_) {
    const Vec3 a = unitSphere_[t[0]], b = unitSphere_[t[1]], c = unitSphere_[t[2]];
    sphereFacetNormals_.push_back(normalized(cross(b - a, c - a)));
  }

  // The cone pieces, numbered as frustum() lays out their vertices.
  for (std::uint32_t j = 0; j < n; ++j) {
    const std::uint32_t next = (j + 1) % n;
    frustumTriangles_.push_back({j, next, n + next});
    frustumTriangles_.push_back({j, n + next, n + j});
    frustumTriangles_.push_back({2 * n, next, j});
    frustumTriangles_.push_back({2 * n + 1, n + j, n + next});
    tipAtApexTriangles_.push_back({j, next, n});
    tipAtApexTriangles_.push_back({n + 1, next, j});
    tipAtBaseTriangles_.push_back({n, next, j});
    tipAtBaseTriangles_.push_back({n + 1, j, next});
  }
}

PartSize Tessellator::sphereSize(const DotPoint& dot) const {
  if (dot.radius == 0.0) return {};
  return {static_cast<std::uint32_t>(unitSphere_.size()),
          static_cast<std::uint32_t>(sphereTriangles_.size())};
}

Tessellator::Shape Tessellator::shapeOf(const DotPoint& base, const DotPoint& apex,
                                        double& length) {
  const double dx = apex.x - base.x, dy = apex.y - base.y, dz = apex.z - base.z;
  const bool baseRound = base.radius != 0.0;
  const bool apexRound = apex.radius != 0.0;
  // Centres that are one point once stored as 32-bit floats give no piece:
  // its two rings would be the same.
  const bool samePoint = static_cast<float>(base.x) == static_cast<float>(apex.x) &&
                         static_cast<float>(base.y) == static_cast<float>(apex.y) &&
                         static_cast<float>(base.z) == static_cast<float>(apex.z);
  if (samePoint || (!baseRound && !apexRound)) return Shape::NONE;
  // Centres apart as floats are at least about 1e-45 apart: no underflow.
  length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!apexRound) return Shape::TIP_AT_APEX;
  if (!baseRound) return Shape::TIP_AT_BASE;
  return Shape::FRUSTUM;
}

PartSize Tessellator::frustumSize(const DotPoint& base, const DotPoint& apex) const {
  double length = 0.0;
  const std::uint32_t n = segmentsU();
  switch (shapeOf(base, apex, length)) {
    case Shape::FRUSTUM:
      return {2 * n + 2, 4 * n};
    case Shape::TIP_AT_APEX:
    case Shape::TIP_AT_BASE:
      return {n + 2, 2 * n};
    case Shape::NONE:
      break;
  }
  return {};
}

void Tessellator::sphere(const DotPoint& dot, MeshPart& part) const {
  part.clear();
  const double radius = std::fabs(dot.radius);
  if (radius == 0.0) return;
  const Vec3 centre = centreOf(dot);
  part.positions.resize(unitSphere_.size());
  for (std::size_t i = 0; i < unitSphere_.size(); ++i) {
    part.positions[i] = centre + radius * unitSphere_[i];
  }
  part.normals = unitSphere_;
  part.triangles = sphereTriangles_;
  part.facetNormals = &sphereFacetNormals_;
}

bool Tessellator::sphereCorners(const DotPoint& dot, Vec3& low, Vec3& high) const {
  const double radius = std::fabs(dot.radius);
  if (radius == 0.0) return false;
  const Vec3 centre = centreOf(dot);
  // The same arithmetic as sphere()'s vertices: rounding keeps the order.
  low = centre + radius * unitLow_;
  high = centre + radius * unitHigh_;
  return true;
}

void Tessellator::frustum(const DotPoint& base, const DotPoint& apex, MeshPart& part) const {
  part.clear();
  double length = 0.0;
  const Shape shape = shapeOf(base, apex, length);
  if (shape == Shape::NONE) return;
  const Vec3 from = centreOf(base);
  const Vec3 to = centreOf(apex);
  const Vec3 axis = to - from;
  const double baseRadius = std::fabs(base.radius);
  const double apexRadius = std::fabs(apex.radius);

  // A right-handed frame (u, v, w) with w along the axis; u is made from the
  // coordinate axis the piece leans on least.
  const Vec3 w = (1.0 / length) * axis;
  const double ax = std::fabs(w.x), ay = std::fabs(w.y), az = std::fabs(w.z);
  const Vec3 lean =
      ax <= ay && ax <= az ? Vec3{1, 0, 0} : (ay <= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1});
  const Vec3 u = normalized(cross(w, lean));
  const Vec3 v = cross(w, u);

  const std::uint32_t n = segmentsU();
  // The side's outward normal is the radial direction tilted by the slope,
  // the same at both rings: (H radial + (Rb - Ra) w) / sqrt(H^2 + (Rb - Ra)^2).
  const double rise = baseRadius - apexRadius;
  const double slant = std::sqrt(length * length + rise * rise);
  const double across = length / slant, along = rise / slant;
  const Vec3 back = -1.0 * w;

  // Rings first (base, apex, whichever are round), then the points: the
  // discs' centres and a tip, in the order the triangle lists expect.
  const bool baseRing = shape != Shape::TIP_AT_BASE;
  const bool apexRing = shape != Shape::TIP_AT_APEX;
  const std::uint32_t rings = (baseRing ? 1 : 0) + (apexRing ? 1 : 0);
  part.positions.resize(rings * n);
  part.ownNormals.resize(rings * n);
  const std::uint32_t apexAt = baseRing ? n : 0;
  for (std::uint32_t j = 0; j < n; ++j) {
    const Vec3 radial = cos_[j] * u + sin_[j] * v;
    const Vec3 normal = across * radial + along * w;
    if (baseRing) {
      part.positions[j] = from + baseRadius * radial;
      part.ownNormals[j] = normal;
    }
    if (apexRing) {
      part.positions[apexAt + j] = to + apexRadius * radial;
      part.ownNormals[apexAt + j] = normal;
    }
  }
  auto addPoint = [&](const Vec3& point, const Vec3& normal) {
    part.positions.push_back(point);
    part.ownNormals.push_back(normal);
  };
  switch (shape) {
    case Shape::FRUSTUM:
      // Base ring 0..n-1, apex ring n..2n-1, base centre 2n, apex centre 2n+1.
      addPoint(from, back);
      addPoint(to, w);
      part.triangles = frustumTriangles_;
      break;
    case Shape::TIP_AT_APEX:
      // Base ring 0..n-1, the tip n, base centre n+1.
      addPoint(to, w);
      addPoint(from, back);
      part.triangles = tipAtApexTriangles_;
      break;
    case Shape::TIP_AT_BASE:
      // Apex ring 0..n-1, the tip n, apex centre n+1.
      addPoint(from, back);
      addPoint(to, w);
      part.triangles = tipAtBaseTriangles_;
      break;
    case Shape::NONE:
      break;
  }
  part.normals = part.ownNormals;
}

}  // namespace huva
