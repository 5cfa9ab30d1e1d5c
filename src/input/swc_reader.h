#pragma once

#include <cstdint>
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
// `sizeHint`, the file's size in bytes (0 if unknown), sets memory aside at
// once instead of as the samples come.
bool readSwc(LineSource& in, const std::string& inputName, std::uint64_t sizeHint,
             ConvertedInput& model, ConversionProblems& problems);

}  // namespace huva
