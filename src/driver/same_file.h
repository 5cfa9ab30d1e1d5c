#pragma once

#include <string>

#include "input/input_file.h"
#include "output/output_stream.h"

namespace huva {

// True when `outputName` names an existing file that is the open input.
bool isSameFile(const InputFile& in, const std::string& outputName);

// When standard output or standard error is the open input, a regular file,
// the run would read its own messages: it is refused before anything is
// read. Nothing may then be written into the input, so with standard output
// there, the message goes to standard error unless that is the input too.
// Returns whether the run is refused.
bool refuseConsoleIntoInput(const InputFile& in, OutputStream& console);

}  // namespace huva
