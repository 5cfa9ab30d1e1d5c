#pragma once

#include "numeric/output_stream.h"
#include "numeric/segment.h"

namespace huva {

// The transform lines that lay a template built along +x onto the segment:
// the turn about z, the turn about y and the move to the segment's start,
// each left out when it would change nothing.
void writeSegmentPlacement(OutputStream& out, const Segment& segment, int precision);

}  // namespace huva
