#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "input/line_source.h"

namespace huva {

// The lengths of the lines of a text taken a block at a time, as the read
// limit counts them: a line feed or a NUL byte ends a line and is not counted.
// `current` carries the length of the line that runs on from the block
// before, `longest` the longest line ended so far.
struct LineLengths {
  std::size_t current = 0;
  std::size_t longest = 0;

  void take(std::string_view block);
  // The last line, which may have no line feed; the longest line.
  std::size_t finish() {
    endLine();
    return longest;
  }

 private:
  void endLine() {
    longest = std::max(longest, current);
    current = 0;
  }
  void takeAnyBlock(std::string_view block);
  void takeBlockWithoutNul(std::string_view block);
};

// The read limit for the lines of `in`: the length of its longest line plus 2,
// room for the line feed and a terminating NUL. Leaves `in` rewound; empty on
// a read error.
std::optional<std::size_t> measureLongestLine(LineSource& in);

}  // namespace huva
