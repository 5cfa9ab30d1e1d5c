#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/converted_input.h"
#include "input/line_source.h"

namespace huva {

// Reads an SWC morphology: lines of sample number, type, X, Y, Z, radius and
// parent (-1 for a root), '#' comment lines and blank lines. Every
// unbranched section of a tree becomes a strand that starts with the dot of
// its parent sample, so the tubes of a branch point meet there: a section
// starts at a root, at a branch point's child, or where the SWC type changes,
// and runs to a tip or the next branch point. Strands follow the order of
// their first own sample in the file and are keyed by that sample's type.
//
// The soma (type 1): the type-1 samples linked through their parents form
// one soma. Rooted in the file, it is one sphere, a strand of its own: of a
// lone sample, its dot; of NeuroMorpho's three-point soma (a centre with two
// children at its radius from it on opposite sides), the centre's dot; of a
// contour (more than three samples, every radius below a tenth of the
// largest side of their box), a sphere at the centroid whose radius is the
// mean distance of the points from it. Any other soma is drawn as its
// samples say. A section that leaves the soma starts with its own first
// radius where its line from the soma's centre meets the sphere's surface
// (for a soma drawn as its samples say, the sphere of the sample it hangs
// on), or at its first sample when that lies within the sphere.
//
// Every sample is held until the file ends, so memory grows with the file.
// `sizeHint`, the file's size in bytes (0 if unknown), sets memory aside at
// once instead of as the samples come.
bool readSwc(LineSource& in, const std::string& inputName, std::uint64_t sizeHint,
             ConvertedInput& model, ConversionProblems& problems);

// The name of a section type, given as its strand's colour key (the type's
// number), in a strand's label: "soma", "axon", "basal_dendrite",
// "apical_dendrite" (types 1 to 4), otherwise "type_N".
std::string swcTypeName(std::string_view type);

}  // namespace huva
