/*
 * Writes the rotations and the move that bring a template onto its segment.
 */
#include "connectors/placement.h"

#include "numeric/number_writers.h"

namespace huva {

// Order matters: turns about different axes don't commute, and moving first would swing the start
// around the origin.
void writeSegmentPlacement(OutputStream& out, const Segment& s, int precision) {
  if (s.angleZ != 0.0) {
    writeIndent9(out);
    writeRotate(out, precision, 0.0, 0.0, s.angleZ);
  }
  if (s.angleY != 0.0) {
    writeIndent9(out);
    writeRotate(out, precision, 0.0, s.angleY, 0.0);
  }
  const DotPoint& start = s.from;
  if (start.x != 0.0 || start.y != 0.0 || start.z != 0.0) {
    writeIndent9(out);
    writeTranslate(out, precision, start.x, start.y, start.z);
  }
}

}  // namespace huva
