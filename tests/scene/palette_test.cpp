#include "scene/palette.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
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

// A converted input's strand keys as colour keys: an SWC type by its digits
// (however long, without overflow), a chain by the order chains first appear;
// a strand beyond the keys keeps its number.
TEST(PaletteTest, StrandKeysBecomeNumbers) {
  const StrandColourKeys types =
      numberedColourKeys({"3", "12", "3", std::string(40, '9'), ""}, KeyNumbering::DIGITS);
  const std::int64_t typeNumbers[] = {3, 12, 3, 9999999999999, 0};
  for (int strand = 1; strand <= 5; ++strand) {
    EXPECT_EQ(typeNumbers[strand - 1], types(strand)) << strand;
  }
  EXPECT_EQ(6, types(6));
  const StrandColourKeys chains =
      numberedColourKeys({"B", "A", "B", "", "a"}, KeyNumbering::FIRST_APPEARANCE);
  const std::int64_t chainNumbers[] = {1, 2, 1, 3, 4};
  for (int strand = 1; strand <= 5; ++strand) {
    EXPECT_EQ(chainNumbers[strand - 1], chains(strand)) << strand;
  }
  EXPECT_EQ(0, chains(0));
}

}  // namespace
}  // namespace huva
