#include "output/progress.h"

#include <cstdint>
#include <string>
#include <string_view>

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

// The lines the walk makes in the console's buffer are those written
// afresh, with and without their blanking line, across every change of the
// numbers' widths and after a jump; also through a buffer so small that
// most lines meet its end, where they are made aside.
TEST(ProgressTest, LinesMadeInTheBufferAreTheLinesWrittenAfresh) {
  struct Collect : ByteSink {
    std::string bytes;
    void take(std::string_view b) override { bytes.append(b); }
  };
  for (std::size_t capacity : {std::size_t{1} << 16, std::size_t{150}, std::size_t{7}}) {
    Collect sink;
    ConnectingLines lines;
    std::string expected;
    {
      OutputStream shown = OutputStream::toSink(sink, capacity);
      bool thenBlank = false;
      auto show = [&](std::int64_t n) {
        thenBlank = !thenBlank;
        lines.show(shown, n, thenBlank);
        expected += written([&](auto& o) { showConnecting(o, n); });
        if (thenBlank) expected += BLANK_PROGRESS_LINE;
      };
      for (std::int64_t n = 1; n <= 12000; ++n) show(n);
      for (std::int64_t n : {99998, 99999, 100000, 100001, 5, 6, 1, 2}) show(n);
      for (std::int64_t n = 999999999999; n <= 1000000000001; ++n) show(n);
      show(INT64_MAX - 1);
      shown.flush();
    }
    EXPECT_EQ(expected, sink.bytes) << "buffer of " << capacity;
  }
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
