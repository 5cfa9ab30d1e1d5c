#pragma once

#include "output/output_stream.h"

namespace huva {

// The usage screen shown for an argument that no option accepts.
void showUsage(OutputStream& console);

// The usage screen followed by the options this version adds.
void showHelp(OutputStream& console);

}  // namespace huva
