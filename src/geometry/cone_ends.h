#pragma once

#include "geometry/segment.h"
#include "numeric/dot_point.h"

namespace huva {

// A straight cone piece given by its two end circles: `base` on the side of
// the current dot, `apex` on the side of the next one, each a centre and a radius.
struct ConeEnds {
  DotPoint base;
  DotPoint apex;
};

// The end circles of the plain connector: centre to centre, each dot's radius.
inline ConeEnds cylinderEnds(const Segment& segment) { return {segment.from, segment.to}; }

}  // namespace huva
