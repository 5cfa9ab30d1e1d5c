#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace huva {

// A digest of a sequence of lines: their number and a hash of their texts in
// order, such that the digests of two runs of lines give the digest of the
// two runs one after the other (`append`). So the blocks of a file can be
// digested apart, on several threads, and still be compared with a pass that
// reads the file line by line.
//
// The hash is a polynomial in the lines' own hashes: hash * BASE + line. BASE
// is odd, so every step is a bijection of the hash before it and a change of
// any one line always changes the whole; each line's hash starts from its
// length, so that the same bytes cut into other lines give another digest.
struct LineDigest {
  std::uint64_t hash = 0;
  std::uint64_t lines = 0;
  std::uint64_t scale = 1;  // BASE to the power `lines`

  static constexpr std::uint64_t BASE = 0xc2b2ae3d27d4eb4f;  // odd, 3 modulo 4

  void take(std::string_view text) {
    hash = hash * BASE + lineHash(text);
    scale *= BASE;
    ++lines;
  }
  // These lines, then those of `after`.
  void append(const LineDigest& after) {
    hash = hash * after.scale + after.hash;
    scale *= after.scale;
    lines += after.lines;
  }
  bool sameLines(const LineDigest& other) const {
    return hash == other.hash && lines == other.lines;
  }

  // One line's hash: a few multiplications for each 8 bytes, no copy; the
  // last, overlapping load covers the line's tail.
  static std::uint64_t lineHash(std::string_view text) {
    const char* at = text.data();
    const std::size_t size = text.size();
    std::uint64_t h = mix(0, size);
    if (size >= 8) {
      for (std::size_t done = 0; done + 8 < size; done += 8) h = mix(h, load8(at + done));
      h = mix(h, load8(at + size - 8));
    } else if (size >= 4) {
      h = mix(h, load4(at) | load4(at + size - 4) << 32);
    } else if (size > 0) {
      h = mix(h, static_cast<unsigned char>(at[0]) |
                     static_cast<unsigned char>(at[size / 2]) << 8 |
                     static_cast<std::uint64_t>(static_cast<unsigned char>(at[size - 1])) << 16);
    }
    return h;
  }

 private:
  static constexpr std::uint64_t MULTIPLIER = 0x9e3779b97f4a7c15;  // odd: a bijection

  static std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
    return (std::rotl(hash, 23) ^ word) * MULTIPLIER;
  }
  static std::uint64_t load8(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
  }
  static std::uint64_t load4(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
  }
};

}  // namespace huva
