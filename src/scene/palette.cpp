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

}  // namespace huva
