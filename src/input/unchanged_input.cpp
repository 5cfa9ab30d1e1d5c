#include "input/unchanged_input.h"

#include <bit>
#include <cstring>

namespace huva {
namespace {

constexpr std::uint64_t MULTIPLIER = 0x9e3779b97f4a7c15;  // odd: each step is a bijection

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  return (std::rotl(hash, 23) ^ word) * MULTIPLIER;
}

}  // namespace

// The length comes first, so that the same bytes cut into other lines give
// another digest.
void UnchangedInput::Digest::take(std::string_view text) {
  std::uint64_t h = mix(hash, text.size());
  const char* at = text.data();
  std::size_t left = text.size();
  for (; left >= 8; left -= 8, at += 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    h = mix(h, word);
  }
  if (left > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, left);
    h = mix(h, word);
  }
  hash = h;
  ++lines;
}

ReadStatus UnchangedInput::readLine(std::size_t limit, std::string_view& text) {
  ReadStatus status = source_.readLine(limit, text);
  if (status == ReadStatus::OK) {
    pass_.take(text);
  } else if (status == ReadStatus::END) {
    if (!haveReference_) {
      reference_ = pass_;
      haveReference_ = true;
    } else if (!(pass_ == reference_)) {
      changed_ = true;
    }
    if (changed_) return ReadStatus::ERROR;
  }
  return status;
}

bool UnchangedInput::rewind() {
  pass_ = Digest{};
  return source_.rewind();
}

}  // namespace huva
