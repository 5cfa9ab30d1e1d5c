#include "driver/measure.h"

#include <algorithm>
#include <cstring>

namespace huva {
namespace {

// Line lengths of one block: `current` carries the length of the line that
// runs on from the block before, and `longest` the longest line ended so far.
struct LineLengths {
  std::size_t current = 0;
  std::size_t longest = 0;

  void endLine() {
    longest = std::max(longest, current);
    current = 0;
  }

  // Both a line feed and a NUL byte end a line.
  void takeAnyBlock(std::string_view block) {
    for (char c : block) {
      if (c == '\n' || c == '\0') {
        endLine();
      } else {
        ++current;
      }
    }
  }

  // A block without NUL bytes: only line feeds end lines, found by memchr.
  void takeBlockWithoutNul(std::string_view block) {
    const char* at = block.data();
    const char* end = at + block.size();
    while (const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
      current += static_cast<std::size_t>(static_cast<const char*>(feed) - at);
      endLine();
      at = static_cast<const char*>(feed) + 1;
    }
    current += static_cast<std::size_t>(end - at);
  }

  void take(std::string_view block) {
    if (std::memchr(block.data(), '\0', block.size()) == nullptr) {
      takeBlockWithoutNul(block);
    } else {
      takeAnyBlock(block);
    }
  }
};

}  // namespace

std::optional<std::size_t> measureLongestLine(LineSource& in) {
  LineLengths lengths;
  std::string_view block;
  ReadStatus status;
  while ((status = in.readBlock(block)) == ReadStatus::OK) lengths.take(block);
  if (status == ReadStatus::ERROR) return std::nullopt;
  lengths.endLine();  // a last line without a line feed
  if (!in.rewind()) return std::nullopt;
  return lengths.longest + 2;
}

}  // namespace huva
