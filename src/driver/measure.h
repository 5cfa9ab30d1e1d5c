#pragma once

#include <cstddef>
#include <optional>

#include "input/line_source.h"

namespace huva {

// The read limit for the lines of `in`: the length of its longest line plus 2,
// room for the line feed and a terminating NUL. A line feed or a NUL byte ends
// a line and is not counted. Leaves `in` rewound; empty on a read error.
std::optional<std::size_t> measureLongestLine(LineSource& in);

}  // namespace huva
