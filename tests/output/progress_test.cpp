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

TEST(ProgressTest, CountAfterItsBlankingLine) {
  EXPECT_EQ("\r" + std::string(72, ' ') + "\r     40000 dots connected.\n",
            written([](auto& o) { showDotsConnected(o, 40000); }));
  // Each blanking line covers the widest text its row held.
  EXPECT_EQ(80u, BLANK_GENERATING_LINE.size());
  EXPECT_EQ(37u, BLANK_PROGRESS_LINE.size());
}

}  // namespace
}  // namespace huva
