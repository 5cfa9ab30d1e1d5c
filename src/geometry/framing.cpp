#include "geometry/framing.h"

#include <algorithm>
#include <cmath>

namespace huva {
namespace {

constexpr int RIGHT = 0, UP = 1, DEPTH = 2, WORLD_Y = 3;

double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 scaled(const Vector3& a, double factor) {
  return {a.x * factor, a.y * factor, a.z * factor};
}

Vector3 sum(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

Vector3 unit(const Vector3& a) { return scaled(a, 1.0 / std::sqrt(dot(a, a))); }

Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A direction given in the camera's axes, as a unit vector in space.
Vector3 inCameraAxes(double right, double up, double towardsModel) {
  return unit(sum(sum(scaled(Framing::rightAxis(), right), scaled(Framing::upAxis(), up)),
                  scaled(Framing::viewAxis(), towardsModel)));
}

// How far the lights stand from the model's centre, in half diagonals.
constexpr double LIGHT_DISTANCE = 6.0;

}  // namespace

Vector3 Framing::viewAxis() { return unit(VIEW); }

// POV-Ray's camera turns its right vector square to the sky (y) and the view.
Vector3 Framing::rightAxis() { return unit(cross(Vector3{0.0, 1.0, 0.0}, viewAxis())); }

Vector3 Framing::upAxis() { return cross(viewAxis(), rightAxis()); }

Framing::Framing() {
  axes_[RIGHT] = rightAxis();
  axes_[UP] = upAxis();
  axes_[DEPTH] = viewAxis();
  axes_[WORLD_Y] = Vector3{0.0, 1.0, 0.0};
}

Framing Framing::following() {
  // Only a smaller least or a greater greatest reach replaces these: never
  // a NaN, and an infinite reach only where the frame it is folded into
  // has it already (the fold keeps the earlier of equal reaches).
  Framing frame;
  frame.empty_ = false;
  for (int axis = 0; axis < 4; ++axis) {
    frame.min_[axis] = HUGE_VAL;
    frame.max_[axis] = -HUGE_VAL;
  }
  return frame;
}

void Framing::takeIn(int axis, double centre, double halfWidth) {
  if (empty_ || centre - halfWidth < min_[axis]) min_[axis] = centre - halfWidth;
  if (empty_ || centre + halfWidth > max_[axis]) max_[axis] = centre + halfWidth;
}

void Framing::takeIn(const Framing& later) {
  if (later.empty_) return;
  for (int axis = 0; axis < 4; ++axis) {
    if (empty_ || later.min_[axis] < min_[axis]) min_[axis] = later.min_[axis];
    if (empty_ || later.max_[axis] > max_[axis]) max_[axis] = later.max_[axis];
  }
  empty_ = false;
}

void Framing::takeInSphere(const DotPoint& sphere) {
  const Vector3 centre{sphere.x, sphere.y, sphere.z};
  const double radius = std::fabs(sphere.radius);
  for (int axis = 0; axis < 4; ++axis) takeIn(axis, dot(centre, axes_[axis]), radius);
  empty_ = false;
}

void Framing::takeInCircle(const DotPoint& circle, const Vector3& axis) {
  const Vector3 centre{circle.x, circle.y, circle.z};
  const double radius = std::fabs(circle.radius);
  double along[4];
  bool inside = !empty_;
  for (int a = 0; a < 4; ++a) {
    along[a] = dot(centre, axes_[a]);
    inside = inside && along[a] - radius >= min_[a] && along[a] + radius <= max_[a];
  }
  // A circle's reach below is never more than its radius, as computed too
  // (a product with a root of at most 1), so a circle whose ball the frame
  // already holds on every axis changes nothing; most circles of a model
  // are such, and are told so without a root.
  if (inside) return;
  const double length = std::sqrt(dot(axis, axis));
  for (int a = 0; a < 4; ++a) {
    // Along a unit direction d the circle reaches r * sqrt(1 - (n.d)^2).
    double reach = radius;
    if (length > 0.0 && std::isfinite(length)) {
      const double slope = dot(axis, axes_[a]) / length;
      reach = radius * std::sqrt(std::max(0.0, 1.0 - slope * slope));
    }
    takeIn(a, along[a], reach);
  }
  empty_ = false;
}

bool Framing::holdsBall(const Vector3& centre, double radius) const {
  if (empty_) return false;
  for (int a = 0; a < 4; ++a) {
    const double along = dot(centre, axes_[a]);
    if (!(along - radius >= min_[a] && along + radius <= max_[a])) return false;
  }
  return true;
}

Framing::Camera Framing::camera(double slack) const {
  double half[3], middle[3];
  for (int axis = 0; axis < 3; ++axis) {
    half[axis] = (max_[axis] - min_[axis]) / 2.0 + slack;
    middle[axis] = min_[axis] + (max_[axis] - min_[axis]) / 2.0;
  }
  Camera c;
  c.lookAt = sum(sum(scaled(axes_[RIGHT], middle[RIGHT]), scaled(axes_[UP], middle[UP])),
                 scaled(axes_[DEPTH], middle[DEPTH]));
  c.view = axes_[DEPTH];
  // A point of the box lies at least nearDepth + (distance - nearDepth) deep
  // and at most half[RIGHT] aside: inside the view when its slope is within
  // FILL of the frame's, half of right (aspect) or of up (1) over FOCAL_LENGTH.
  c.nearDepth = half[DEPTH];
  c.widthReach = 2.0 * FOCAL_LENGTH * half[RIGHT] / FILL;
  c.heightReach = 2.0 * FOCAL_LENGTH * half[UP] / FILL;
  c.reach = std::sqrt(half[RIGHT] * half[RIGHT] + half[UP] * half[UP] + half[DEPTH] * half[DEPTH]);
  c.keyLight = sum(c.lookAt, scaled(inCameraAxes(-0.7, 1.0, -1.0), LIGHT_DISTANCE * c.reach));
  c.fillLight = sum(c.lookAt, scaled(inCameraAxes(1.0, 0.15, -0.7), LIGHT_DISTANCE * c.reach));
  c.lowestY = min_[WORLD_Y];
  return c;
}

}  // namespace huva
