#include "driver/measure.h"

#include <cstring>

namespace huva {

std::optional<std::size_t> measureLongestLine(InputFile& in) {
  std::size_t current = 0;
  std::size_t longest = 0;
  std::string_view block;
  ReadStatus status;
  while ((status = in.readBlock(block)) == ReadStatus::OK) {
    for (char c : block) {
      if (c == '\n' || c == '\0') {
        if (current > longest) longest = current;
        current = 0;
      } else {
        ++current;
      }
    }
  }
  if (status == ReadStatus::ERROR) return std::nullopt;
  if (current > longest) longest = current;
  if (!in.rewind()) return std::nullopt;
  return longest + 2;
}

}  // namespace huva
