#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace huva {

// The colours of /e: Okabe and Ito's eight colours, which readers with the
// common colour-vision deficiencies can tell apart, as 8-bit sRGB.
struct PaletteColour {
  std::uint8_t red, green, blue;
  std::string_view name;
};

inline constexpr int PALETTE_SIZE = 8;

// A strand's colour key picks its colour: key 1 the first, key 8 the
// eighth, key 9 the first again (any whole number, cycling both ways).
int paletteSlot(std::int64_t key);  // 0 to PALETTE_SIZE - 1
const PaletteColour& paletteColour(int slot);

// The colour key of each strand, asked with the strand's number (1 for the
// first strand of the file, in file order). A reader whose strands carry a
// key of their own (a chain, a section type) sets it in SceneSettings;
// without it a strand's key is its number.
using StrandColourKeys = std::function<std::int64_t(std::int64_t strandNumber)>;

// How strands that carry keys of their own, texts, get numbers as colour keys.
enum class KeyNumbering {
  DIGITS,            // the number the key's digits spell (an SWC type)
  FIRST_APPEARANCE,  // 1 for the first key seen, 2 for the next new one (a chain)
};

// The colour keys of strands whose keys, in strand order, are `keys`; a
// strand beyond them keeps its number.
StrandColourKeys numberedColourKeys(const std::vector<std::string>& keys, KeyNumbering numbering);

}  // namespace huva
