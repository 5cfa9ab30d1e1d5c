/*
 * Decodes the PPM bytes of a rendered picture and counts the pixels in which two pictures differ.
 * decodePpm pulls four header fields through nextField, which moves one shared offset forward, and
 * then takes the pixels from that offset on. countDifferingPixels sees only the raw bytes, never
 * width or height, so callers must rule out pictures of different shapes.
 */
#include "picture.h"

#include <cctype>
#include <cstdlib>

namespace huva::testing {
namespace {

// The next header field of a PPM, skipping white space and # comments.
std::optional<std::string> nextField(const std::string& bytes, std::size_t& at) {
  for (;;) {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    if (at < bytes.size() && bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
      continue;
    }
    break;
  }
  // Ends with `at` on the white space after the field, not past it; decodePpm relies on that to
  // find the first pixel.
  std::size_t start = at;
  while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
  if (start == at) return std::nullopt;
  return bytes.substr(start, at - start);
}

}  // namespace

std::optional<Picture> decodePpm(const std::string& bytes) {
  std::size_t at = 0;
  std::optional<std::string> magic = nextField(bytes, at);
  std::optional<std::string> width = nextField(bytes, at);
  std::optional<std::string> height = nextField(bytes, at);
  std::optional<std::string> maxValue = nextField(bytes, at);
  if (!magic || *magic != "P6" || !width || !height || !maxValue || *maxValue != "255") {
    return std::nullopt;
  }
  Picture picture;
  picture.width = std::atoi(width->c_str());
  picture.height = std::atoi(height->c_str());
  ++at;  // the single white-space character before the pixels
  const std::size_t size = static_cast<std::size_t>(picture.width) * picture.height * 3;
  // atoi gives 0 for text that is no number, and a negative side makes `size` wrap around; both
  // end here, before `size` is used to cut out pixels.
  if (picture.width <= 0 || picture.height <= 0 || bytes.size() < at + size) return std::nullopt;
  picture.rgb = bytes.substr(at, size);
  return picture;
}

std::size_t countDifferingPixels(const Picture& a, const Picture& b, int tolerance) {
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      // Where plain char is signed, bytes 127 and 128 would seem 255 levels apart instead of 1
      // without the casts.
      int levels = std::abs(static_cast<unsigned char>(a.rgb[i + channel]) -
                            static_cast<unsigned char>(b.rgb[i + channel]));
      if (levels > tolerance) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

}  // namespace huva::testing
