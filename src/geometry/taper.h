#pragma once

#include <optional>

#include "geometry/cone_ends.h"
#include "geometry/segment.h"

namespace huva {

// The piece of the cone that touches both dot spheres of a segment whose
// radii differ. Distances run along the segment's axis.
struct Taper {
  bool curIsBig = false;        // the segment's start dot has the larger radius
  double smallToApex = 0.0;     // As: small dot's centre to the cone's tip
  double bigToApex = 0.0;       // Ab: big dot's centre to the cone's tip
  double bigPlane = 0.0;        // Db: big centre to the plane of its touching circle
  double smallPlane = 0.0;      // Ds: small centre to the plane of its touching circle
  double length = 0.0;          // H: the connector's length along its axis
  double bigEndRadius = 0.0;    // radius of the touching circle on the big sphere
  double smallEndRadius = 0.0;  // radius of the touching circle on the small sphere
  double stretch = 0.0;         // K: axial scale of the slope-1 template cone
};

// The taper between radii `curRadius` and `nextRadius` (which differ) whose
// centres lie `length` apart. Empty when no such cone exists or it would show
// nothing: a negative smaller radius, one sphere inside the other, or a
// quantity that does not come out finite. A smaller radius of 0 gives the
// cone that ends in the point.
std::optional<Taper> computeTaper(double curRadius, double nextRadius, double length);

// The taper's two end circles placed on the segment in space.
ConeEnds taperEnds(const Taper& taper, const Segment& segment);
// The same from the only parts of the segment they need: its start and its
// two angles.
ConeEnds taperEnds(const Taper& taper, const DotPoint& from, double angleZ, double angleY);

// The taper's two end circles before the segment's turns place them: each
// one's distance from the segment's start along it, and its radius.
struct TaperCircles {
  double baseAlong, baseRadius, apexAlong, apexRadius;
};
TaperCircles taperCircles(const Taper& taper);
// The circles placed on the segment that starts at `from` (its centre; the
// radius is not read) with the two angles: taperEnds in two steps, the same
// numbers.
ConeEnds placeTaperCircles(const TaperCircles& circles, const DotPoint& from, double angleZ,
                           double angleY);

}  // namespace huva
