#pragma once

#include "output/output_stream.h"

namespace huva {

// The start-up banner: the program's name and two notice lines.
void showBanner(OutputStream& console);

}  // namespace huva
