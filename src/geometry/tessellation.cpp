#include "geometry/tessellation.h"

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
  double length = std::hypot(a.x, a.y, a.z);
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
  length = std::hypot(dx, dy, dz);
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
  for (const Vec3& unit : unitSphere_) {
    part.positions.push_back(centre + radius * unit);
    part.normals.push_back(unit);
  }
  part.triangles = sphereTriangles_;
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
  const Vec3 lean = ax <= ay && ax <= az ? Vec3{1, 0, 0} : (ay <= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1});
  const Vec3 u = normalized(cross(w, lean));
  const Vec3 v = cross(w, u);

  const std::uint32_t n = segmentsU();
  auto radial = [&](std::uint32_t j) { return cos_[j] * u + sin_[j] * v; };
  // The side's outward normal: the radial direction tilted by the slope.
  auto sideNormal = [&](std::uint32_t j) {
    return normalized(length * radial(j) + (baseRadius - apexRadius) * w);
  };
  auto addRing = [&](const Vec3& centre, double radius) {
    for (std::uint32_t j = 0; j < n; ++j) {
      part.positions.push_back(centre + radius * radial(j));
      part.normals.push_back(sideNormal(j));
    }
  };
  auto addPoint = [&](const Vec3& point, const Vec3& normal) {
    part.positions.push_back(point);
    part.normals.push_back(normal);
  };
  const Vec3 back = -1.0 * w;

  if (shape == Shape::FRUSTUM) {
    // Base ring 0..n-1, apex ring n..2n-1, base centre 2n, apex centre 2n+1.
    addRing(from, baseRadius);
    addRing(to, apexRadius);
    addPoint(from, back);
    addPoint(to, w);
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::uint32_t next = (j + 1) % n;
      part.triangles.push_back({j, next, n + next});
      part.triangles.push_back({j, n + next, n + j});
      part.triangles.push_back({2 * n, next, j});
      part.triangles.push_back({2 * n + 1, n + j, n + next});
    }
  } else if (shape == Shape::TIP_AT_APEX) {
    // Base ring 0..n-1, the tip n, base centre n+1.
    addRing(from, baseRadius);
    addPoint(to, w);
    addPoint(from, back);
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::uint32_t next = (j + 1) % n;
      part.triangles.push_back({j, next, n});
      part.triangles.push_back({n + 1, next, j});
    }
  } else {
    // Apex ring 0..n-1, the tip n, apex centre n+1.
    addRing(to, apexRadius);
    addPoint(from, back);
    addPoint(to, w);
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::uint32_t next = (j + 1) % n;
      part.triangles.push_back({n, next, j});
      part.triangles.push_back({n + 1, j, next});
    }
  }
}

}  // namespace huva
