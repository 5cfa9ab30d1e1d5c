#pragma once

#include <string>
#include <vector>

#include "output/output_stream.h"

namespace huva {

// Runs one whole conversion for the arguments after the program name, with
// every console text on `console`. Returns the exit status: 0 for a normal
// end, a file without dots and a help request; 1 for everything else.
int runHuva(const std::vector<std::string>& args, OutputStream& console);

}  // namespace huva
