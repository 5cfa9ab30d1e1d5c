#pragma once

#include <string>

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
// Every sample is held until the file ends, so memory grows with the file.
bool readSwc(LineSource& in, const std::string& inputName, ConvertedInput& model,
             ConversionProblems& problems);

}  // namespace huva
