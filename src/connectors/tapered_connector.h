#pragma once

#include "connectors/taper.h"
#include "numeric/output_stream.h"
#include "numeric/segment.h"

namespace huva {

// The POV-Ray form of a taper: the declared double cone Connector_2 clipped
// to the frustum between the two touching circles, stretched along its axis,
// mirrored when the segment starts at the big dot, turned onto the segment
// and moved to its start.
void writePovTaperedConnector(OutputStream& out, const Segment& segment, const Taper& taper,
                              int precision, bool pretextureTransforms);

}  // namespace huva
