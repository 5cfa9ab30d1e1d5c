#include "output/progress.h"

#include <string>

#include <gtest/gtest.h>

namespace huva {
namespace {

template <typename Write>
std::string written(Write write) {
  OutputStream out = OutputStream::inMemory();
  write(out);
  out.flush();
  return out.contents();
}

TEST(ProgressTest, ProgressLineCountsPastSixteenBits) {
  EXPECT_EQ("\r     Connecting dot 1 to dot 2", written([](auto& o) { showConnecting(o, 1); }));
  EXPECT_EQ("\r     Connecting dot 32767 to dot 32768",
            written([](auto& o) { showConnecting(o, 32767); }));
}

// The lines counted up in place are those written afresh, across every
// change of the numbers' widths, after a jump and back at the start.
TEST(ProgressTest, LinesCountedUpAreTheLinesWrittenAfresh) {
  ConnectingLines lines;
  std::string shown, expected;
  auto show = [&](std::int64_t n) {
    shown += written([&](auto& o) { lines.show(o, n); });
    expected += written([&](auto& o) { showConnecting(o, n); });
  };
  for (std::int64_t n = 1; n <= 12000; ++n) show(n);
  for (std::int64_t n : {99998, 99999, 100000, 100001, 5, 6, 1, 2}) show(n);
  for (std::int64_t n = 999999999999; n <= 1000000000001; ++n) show(n);
  EXPECT_EQ(expected, shown);
}

TEST(ProgressTest, CountAfterItsBlankingLine) {
  EXPECT_EQ("\r" + std::string(72, ' ') + "\r     40000 dots connected.\n",
            written([](auto& o) { showDotsConnected(o, 40000); }));
  // Each blanking line covers the widest text its row held.
  EXPECT_EQ(80u, BLANK_GENERATING_LINE.size());
  EXPECT_EQ(37u, BLANK_PROGRESS_LINE.size());
}

}  // namespace
}  // namespace huva
