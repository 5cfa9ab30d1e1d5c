#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace huva::fuzzing {

// The read limit the measurement must give, counted one byte at a time: the
// longest line, a line feed or a NUL byte ending each, plus 2.
inline std::size_t referenceLineSize(std::string_view bytes) {
  std::size_t current = 0, longest = 0;
  for (char c : bytes) {
    if (c == '\n' || c == '\0') {
      longest = std::max(longest, current);
      current = 0;
    } else {
      ++current;
    }
  }
  return std::max(longest, current) + 2;
}

}  // namespace huva::fuzzing
