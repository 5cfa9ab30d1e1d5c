#pragma once

#include <string_view>

#include "input/converted_input.h"
#include "output/output_stream.h"

namespace huva {

// What the console shows of a PDB, mmCIF or SWC input's conversion.

// "Reading PDB file: NAME", before the file is read.
void reportReading(InputKind kind, std::string_view inputName, OutputStream& console);

// Every problem of a file that cannot be converted, then the verdict.
void reportProblems(const ConversionProblems& problems, OutputStream& console);

// The counts of a converted model: its samples (SWC) or its trace, its dots
// and its strands.
void reportConverted(InputKind kind, const ConvertedInput& model, OutputStream& console);

}  // namespace huva
