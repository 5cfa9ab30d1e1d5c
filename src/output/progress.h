#pragma once

#include <cstdint>
#include <string>

#include "output/output_stream.h"

namespace huva {

// The console lines of the scene writing. Each blanking line returns to the
// start of the row and covers what the row held with blanks.
inline const std::string BLANK_GENERATING_LINE = "\r" + std::string(79, ' ');
inline const std::string BLANK_PROGRESS_LINE = "\r" + std::string(36, ' ');
inline const std::string BLANK_BEFORE_COUNT = "\r" + std::string(72, ' ');

// "\r     Connecting dot n to dot n+1", no line end.
void showConnecting(OutputStream& console, std::int64_t n);
// "\r     n dots connected.\n" after its blanking line.
void showDotsConnected(OutputStream& console, std::int64_t n);

}  // namespace huva
