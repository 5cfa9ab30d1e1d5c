#pragma once

#include <cstddef>

#include "geometry/segment.h"
#include "geometry/taper.h"
#include "output/number_writers.h"

namespace huva {

// The longest text one number of a taper's cone ends may take (see
// numberTextMax), told from the taper and the segment without placing the
// ends: a turned point keeps each coordinate within its distance from the
// segment's start, so each coordinate of an end lies within the start's
// plus the taper's lengths, and stays short while each of these does.
inline std::size_t taperNumberTextMax(int precision, const Segment& s, const Taper& t) {
  return numberTextMax(precision,
                       {s.from.x, s.from.y, s.from.z, t.bigPlane, t.smallPlane, t.length,
                        t.bigEndRadius, t.smallEndRadius},
                       1e18);
}

}  // namespace huva
