#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "output/number_writers.h"
#include "output/output_stream.h"
#include "scratch_file.h"

namespace huva {
namespace {

// Writes a mixed text into `out`: numbers of every writer and size, long
// texts that straddle blocks, reserves larger than a block, single bytes.
void writeMixed(OutputStream& out, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> small(-1e4, 1e4);
  const double specials[] = {0.0, -0.0, 5e-324, 1e18, -9.99e18, 1e19, 3e25, -1e300, 0.5, 2.5};
  const std::string longText(BlockPipeline::BLOCK_TEXT + 1234, 'L');
  for (int i = 0; i < 60000; ++i) {
    const double value = i % 17 == 0 ? specials[i % 10] : small(random);
    switch (i % 9) {
      case 0:
        writeBlankTriple(out, i % 11, value, -value, value / 3);
        break;
      case 1:
        writeWideVector(out, 6, value, 1.0, -2.0);
        break;
      case 2:
        writeBracketVector(out, 10, value, value, value);
        break;
      case 3:
        writePlainNumber(out, 3, value);
        out.put('\n');
        break;
      case 4:
        writeCommaVector(out, 0, value, value * 1e-3, 7);
        break;
      case 5:
        writeWideScalar(out, 2, value);
        writeBlankNumber(out, 17, value);  // a precision no number is deferred with
        break;
      case 6:
        writeInteger(out, static_cast<std::int64_t>(value * 1000));
        break;
      case 7:
        if (i % 5000 == 7) out.write(longText);
        if (i % 7000 == 7) {
          char* place = out.reserve(3 * BlockPipeline::BLOCK_TEXT);
          std::fill(place, place + 2 * BlockPipeline::BLOCK_TEXT, 'R');
          out.commit(2 * BlockPipeline::BLOCK_TEXT);
        }
        break;
      default:
        out.write(" } // text\n");
    }
  }
}

std::string writtenOn(int threads, std::uint64_t seed, std::uint64_t* nonFinite = nullptr) {
  testing::ScratchFile file("threads" + std::to_string(threads));
  {
    OutputStream out(::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1 << 20, true);
    out.useThreads(threads);
    writeMixed(out, seed);
    EXPECT_TRUE(out.close());
    if (nonFinite) *nonFinite = out.nonFiniteNumbers();
  }
  return file.contents();
}

TEST(ThreadedStreamTest, SameBytesOnEveryThreadCount) {
  const std::string one = writtenOn(1, 7);
  ASSERT_GT(one.size(), 8 * BlockPipeline::BLOCK_TEXT);
  for (int threads : {2, 3, 5, 16}) {
    EXPECT_TRUE(one == writtenOn(threads, 7)) << threads << " threads";
  }
}

TEST(ThreadedStreamTest, NonFiniteNumbersAreCountedAndWriteNothing) {
  testing::ScratchFile file("stream");
  OutputStream out(::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1 << 20, true);
  out.useThreads(4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  writeBlankTriple(out, 6, 1, nan, -inf);
  writeBracketVector(out, 2, inf, 0.5, nan);
  writeBlankNumber(out, 17, nan);
  EXPECT_EQ(5u, out.nonFiniteNumbers());
  EXPECT_TRUE(out.close());
  EXPECT_EQ(" 1.000000  <,       0.50, >", file.contents());
}

// A stream to a full device: the write fails on a worker, the stream says
// so when it is flushed, and nothing is written after it.
TEST(ThreadedStreamTest, AFailedWriteIsReportedOnFlush) {
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  OutputStream out(fd, 1 << 20, true);
  out.useThreads(3);
  writeMixed(out, 3);
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.close());
}

// Dropped with blocks in flight: nothing more is written, and it ends.
TEST(ThreadedStreamTest, DiscardDropsWhatIsInFlight) {
  testing::ScratchFile file("stream");
  OutputStream out(::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1 << 20, true);
  out.useThreads(8);
  writeMixed(out, 5);
  out.discard();
  const off_t size = ::lseek(out.descriptor(), 0, SEEK_END);
  writeBlankTriple(out, 6, 1, 2, 3);
  EXPECT_FALSE(out.close());
  EXPECT_EQ(static_cast<std::size_t>(size), file.contents().size());
}

// The descriptor's offset and the buffered bytes add up to where the next
// byte goes, as the mesh forms' later regions need.
TEST(ThreadedStreamTest, DescriptorOffsetPlusPendingIsTheNextBytesPlace) {
  testing::ScratchFile file("stream");
  OutputStream out(::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1 << 20, true);
  out.useThreads(4);
  const std::string text(BlockPipeline::BLOCK_TEXT / 3 + 5, 'x');
  for (int i = 0; i < 40; ++i) out.write(text);
  const int fd = out.descriptor();
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  EXPECT_EQ(40 * text.size(), static_cast<std::size_t>(at) + out.pending());
  EXPECT_TRUE(out.close());
}

}  // namespace
}  // namespace huva
