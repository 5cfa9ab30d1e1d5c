#include "input/unchanged_input.h"

#include <bit>
#include <cstring>

namespace huva {
namespace {

constexpr std::uint64_t MULTIPLIER = 0x9e3779b97f4a7c15;  // odd: each step is a bijection

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  return (std::rotl(hash, 23) ^ word) * MULTIPLIER;
}

std::uint64_t load8(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

std::uint64_t load4(const char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

}  // namespace

// The length comes first, so that the same bytes cut into other lines give
// another digest, and so that the last, overlapping load of a line covers its
// tail without a copy of variable length.
void UnchangedInput::Digest::take(std::string_view text) {
  const char* at = text.data();
  const std::size_t size = text.size();
  std::uint64_t h = mix(hash, size);
  if (size >= 8) {
    for (std::size_t done = 0; done + 8 < size; done += 8) h = mix(h, load8(at + done));
    h = mix(h, load8(at + size - 8));
  } else if (size >= 4) {
    h = mix(h, load4(at) | load4(at + size - 4) << 32);
  } else if (size > 0) {
    h = mix(h, static_cast<unsigned char>(at[0]) | static_cast<unsigned char>(at[size / 2]) << 8 |
                   static_cast<std::uint64_t>(static_cast<unsigned char>(at[size - 1])) << 16);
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
