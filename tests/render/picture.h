#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace huva::testing {

// An 8-bit RGB picture.
struct Picture {
  int width = 0;
  int height = 0;
  std::string rgb;  // width * height pixels of three bytes, row by row
};

// Decodes a binary PPM (P6, maximum value 255, comments allowed).
std::optional<Picture> decodePpm(const std::string& bytes);

// How many pixels differ by more than `tolerance` levels in any channel.
std::size_t countDifferingPixels(const Picture& a, const Picture& b, int tolerance);

}  // namespace huva::testing
