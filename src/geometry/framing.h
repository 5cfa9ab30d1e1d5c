#pragma once

#include "numeric/dot_point.h"

namespace huva {

struct Vector3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

// Where a camera stands to show a whole model, seen from the front, a little
// above and to the right, with POV-Ray's perspective camera: direction of
// length FOCAL_LENGTH, up of length 1, right of length image_width /
// image_height. The model is measured in the camera's own axes (right, up,
// view), so the frame is the box the model fills as the camera sees it.
class Framing {
 public:
  // The direction the camera looks in, not of unit length; and the length
  // of its direction vector: a slightly long lens, so depth distorts little.
  static constexpr Vector3 VIEW = {-0.5, -0.4, 1.0};
  static constexpr double FOCAL_LENGTH = 2.0;
  // The share of the frame's half width or height the model may reach.
  static constexpr double FILL = 0.94;

  Framing();
  // A frame for what is taken in after a model's first object, to be
  // folded (takeIn) into the frame that took that object in: never empty,
  // it keeps no NaN, as a frame that holds an object already keeps none
  // (only the first object's NaN stays in a frame).
  static Framing following();

  // A sphere of the model; its radius is taken by size.
  void takeInSphere(const DotPoint& sphere);
  // A connector's end circle: its centre and radius, in the plane square to
  // `axis` (which need not be of unit length; a zero axis counts the circle
  // as a sphere).
  void takeInCircle(const DotPoint& circle, const Vector3& axis);

  bool empty() const { return empty_; }
  // Takes in what `later` took in, as if its spheres and circles had been
  // taken in here after this one's: the same frame to the bit (the frame
  // of a run is the first of its least and greatest reaches, and a circle
  // left out because the frame held it changes nothing), for a model
  // taken in by runs on several threads and folded in the runs' order.
  void takeIn(const Framing& later);
  // Whether the frame already holds, along each of its directions, the
  // ball of `radius` about `centre`: then nothing inside that ball can
  // change it.
  bool holdsBall(const Vector3& centre, double radius) const;

  // The camera for a model taken in, every half size of the box widened by
  // `slack` (room for the rounding of the written numbers). Its distance
  // from `lookAt` for an image of aspect a (width / height) is
  // nearDepth + max(widthReach / a, heightReach): then every corner of the
  // box lies inside the view with the frame's margin.
  struct Camera {
    Vector3 lookAt;          // the centre of the box
    Vector3 view;            // unit vector from the camera towards lookAt
    double nearDepth = 0.0;  // half the box's depth
    double widthReach = 0.0;
    double heightReach = 0.0;
    double reach = 0.0;    // half the box's diagonal
    Vector3 keyLight;      // above, left and in front
    Vector3 fillLight;     // low, right and in front
    double lowestY = 0.0;  // the model's lowest point, for a ground plane
  };
  Camera camera(double slack) const;

  // The camera's unit axes: right (level), up, and the view itself.
  static Vector3 rightAxis();
  static Vector3 upAxis();
  static Vector3 viewAxis();

 private:
  void takeIn(int axis, double centre, double halfWidth);

  bool empty_ = true;
  double min_[4] = {0, 0, 0, 0};  // along right, up, view, and world y
  double max_[4] = {0, 0, 0, 0};
  Vector3 axes_[4];
};

}  // namespace huva
