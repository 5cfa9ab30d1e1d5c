#include "output/progress.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>

#include "output/number_writers.h"

namespace huva {

void showConnecting(OutputStream& console, std::int64_t n) {
  console.write("\r     Connecting dot ");
  writeInteger(console, n);
  console.write(" to dot ");
  writeInteger(console, n + 1);
}

bool ConnectingLines::countUp() {
  const std::size_t digits = size_ - second_;
  if (second_ - first_ != digits + MIDDLE.size()) return false;
  char* next = text_ + second_;
  std::size_t at = digits;
  while (at > 0 && next[at - 1] == '9') --at;
  if (at == 0) return false;
  std::memcpy(text_ + first_, next, digits);
  ++next[at - 1];
  for (; at < digits; ++at) next[at] = '0';
  return true;
}

void ConnectingLines::build(std::int64_t n) {
  char* end = text_ + sizeof text_;
  char* at = text_;
  at = std::copy(PREFIX.begin(), PREFIX.end(), at);
  first_ = static_cast<std::size_t>(at - text_);
  at = std::to_chars(at, end, n).ptr;
  at = std::copy(MIDDLE.begin(), MIDDLE.end(), at);
  second_ = static_cast<std::size_t>(at - text_);
  at = std::to_chars(at, end, n + 1).ptr;
  size_ = static_cast<std::size_t>(at - text_);
  assert(BLANK_PROGRESS_LINE.size() == BLANK_SIZE);
  std::copy(BLANK_PROGRESS_LINE.begin(), BLANK_PROGRESS_LINE.end(), at);
}

void showDotsConnected(OutputStream& console, std::int64_t n) {
  console.write(BLANK_BEFORE_COUNT);
  console.write("\r     ");
  writeInteger(console, n);
  console.write(" dots connected.\n");
}

}  // namespace huva
