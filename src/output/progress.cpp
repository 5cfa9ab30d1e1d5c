#include "output/progress.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "output/number_writers.h"

namespace huva {

void showConnecting(OutputStream& console, std::int64_t n) {
  console.write("\r     Connecting dot ");
  writeInteger(console, n);
  console.write(" to dot ");
  writeInteger(console, n + 1);
}

namespace {

// Counts the `width` decimal digits at `digits` up by one; false (and
// nothing changed) when they are all nines.
bool countUp(char* digits, std::size_t width) {
  std::size_t at = width;
  while (at > 0 && digits[at - 1] == '9') --at;
  if (at == 0) return false;
  ++digits[at - 1];
  for (; at < width; ++at) digits[at] = '0';
  return true;
}

}  // namespace

std::size_t ConnectingLines::make(char* at, std::int64_t n, bool thenBlank) {
  assert(BLANK_PROGRESS_LINE == BLANK);
  char* const start = at;
  std::memcpy(at, PREFIX.data(), PREFIX.size());
  at += PREFIX.size();
  if (n == next_ && n < INT64_MAX) {
    // n's digits are those kept; n + 1's are the same counted up.
    std::memcpy(at, digits_, DIGITS_ROOM);
    at += width_;
    std::memcpy(at, MIDDLE.data(), MIDDLE.size());
    at += MIDDLE.size();
    std::memcpy(at, digits_, DIGITS_ROOM);
    if (countUp(at, width_)) {
      countUp(digits_, width_);
    } else {
      // All nines: one digit more, a one and zeros.
      at[0] = '1';
      std::memset(at + 1, '0', width_);
      digits_[0] = '1';
      std::memset(digits_ + 1, '0', width_);
      ++width_;
    }
    at += width_;
  } else {
    at = std::to_chars(at, at + DIGITS_ROOM, n).ptr;
    std::memcpy(at, MIDDLE.data(), MIDDLE.size());
    at += MIDDLE.size();
    char* const second = at;
    at = std::to_chars(at, at + DIGITS_ROOM, n + 1).ptr;
    width_ = static_cast<std::size_t>(at - second);
    std::memcpy(digits_, second, width_);
  }
  next_ = n + 1;
  if (thenBlank) {
    std::memcpy(at, BLANK, BLANK_SIZE);
    at += BLANK_SIZE;
  }
  return static_cast<std::size_t>(at - start);
}

void showDotsConnected(OutputStream& console, std::int64_t n) {
  console.write(BLANK_BEFORE_COUNT);
  console.write("\r     ");
  writeInteger(console, n);
  console.write(" dots connected.\n");
}

}  // namespace huva
