#include "scene/palette.h"

namespace huva {
namespace {

// Orange first: black, which opens the palette as published, comes last, so
// that a model of a few strands starts with the brighter colours.
constexpr PaletteColour PALETTE[PALETTE_SIZE] = {
    {230, 159, 0, "orange"},           {86, 180, 233, "sky blue"}, {0, 158, 115, "bluish green"},
    {240, 228, 66, "yellow"},          {0, 114, 178, "blue"},      {213, 94, 0, "vermillion"},
    {204, 121, 167, "reddish purple"}, {0, 0, 0, "black"},
};

}  // namespace

int paletteSlot(std::int64_t key) {
  // (key - 1) mod 8 without overflow at the ends of the range.
  const std::int64_t slot = key % PALETTE_SIZE - 1;
  return static_cast<int>(slot < 0 ? slot + PALETTE_SIZE : slot);
}

const PaletteColour& paletteColour(int slot) { return PALETTE[slot]; }

StrandColourKeys numberedColourKeys(const std::vector<std::string>& keys, KeyNumbering numbering) {
  std::vector<std::int64_t> numbers;
  numbers.reserve(keys.size());
  std::vector<std::string> seen;
  for (const std::string& key : keys) {
    std::int64_t number = 0;
    if (numbering == KeyNumbering::DIGITS) {
      for (char c : key) {
        if (c >= '0' && c <= '9' && number < (std::int64_t{1} << 40))
          number = number * 10 + (c - '0');
      }
    } else {
      std::size_t at = 0;
      while (at < seen.size() && seen[at] != key) ++at;
      if (at == seen.size()) seen.push_back(key);
      number = static_cast<std::int64_t>(at) + 1;
    }
    numbers.push_back(number);
  }
  return [numbers = std::move(numbers)](std::int64_t strand) {
    return strand >= 1 && strand <= static_cast<std::int64_t>(numbers.size())
               ? numbers[static_cast<std::size_t>(strand - 1)]
               : strand;
  };
}

}  // namespace huva
