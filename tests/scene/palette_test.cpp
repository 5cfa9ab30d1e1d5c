#include "scene/palette.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <tuple>

namespace huva {
namespace {

TEST(Palette, KeysCycleThroughEightDistinctColours) {
  std::set<std::tuple<int, int, int>> colours;
  for (std::int64_t key = 1; key <= PALETTE_SIZE; ++key) {
    EXPECT_EQ(key - 1, paletteSlot(key));
    const PaletteColour& c = paletteColour(paletteSlot(key));
    colours.insert({c.red, c.green, c.blue});
  }
  EXPECT_EQ(8u, colours.size());
  const std::int64_t keys[][2] = {{9, 0},
                                  {16, 7},
                                  {17, 0},
                                  {0, 7},
                                  {-1, 6},
                                  {-8, 7},
                                  {std::numeric_limits<std::int64_t>::max(), 6},
                                  {std::numeric_limits<std::int64_t>::min(), 7}};
  for (const auto& k : keys) EXPECT_EQ(k[1], paletteSlot(k[0])) << k[0];
}

}  // namespace
}  // namespace huva
