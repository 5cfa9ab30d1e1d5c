#pragma once

#include "connectors/cone_forms.h"
#include "numeric/output_stream.h"
#include "numeric/segment.h"

namespace huva {

// The POV-Ray cylinder from the segment's start to its end: the declared
// unit cylinder Connector_1 scaled to the segment's length and the start
// dot's radius, turned onto the segment and moved to its start.
void writePovCylinder(OutputStream& out, const Segment& segment, int precision,
                      bool pretextureTransforms);

// The end circles of the plain connector: centre to centre, each dot's radius.
ConeEnds cylinderEnds(const Segment& segment);

}  // namespace huva
