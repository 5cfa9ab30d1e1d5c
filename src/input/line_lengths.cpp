#include "input/line_lengths.h"

#include <cstring>

namespace huva {

// Both a line feed and a NUL byte end a line.
void LineLengths::takeAnyBlock(std::string_view block) {
  for (char c : block) {
    if (c == '\n' || c == '\0') {
      endLine();
    } else {
      ++current;
    }
  }
}

// A block without NUL bytes: only line feeds end lines, found by memchr.
void LineLengths::takeBlockWithoutNul(std::string_view block) {
  const char* at = block.data();
  const char* end = at + block.size();
  while (const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
    current += static_cast<std::size_t>(static_cast<const char*>(feed) - at);
    endLine();
    at = static_cast<const char*>(feed) + 1;
  }
  current += static_cast<std::size_t>(end - at);
}

void LineLengths::take(std::string_view block) {
  if (block.empty()) return;
  if (std::memchr(block.data(), '\0', block.size()) == nullptr) {
    takeBlockWithoutNul(block);
  } else {
    takeAnyBlock(block);
  }
}

std::optional<std::size_t> measureLongestLine(LineSource& in) {
  LineLengths lengths;
  std::string_view block;
  ReadStatus status;
  while ((status = in.readBlock(block)) == ReadStatus::OK) lengths.take(block);
  if (status == ReadStatus::ERROR) return std::nullopt;
  const std::size_t longest = lengths.finish();
  if (!in.rewind()) return std::nullopt;
  return longest + 2;
}

}  // namespace huva
