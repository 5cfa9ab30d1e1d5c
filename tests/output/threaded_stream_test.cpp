#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <random>
#include <string>
#include <sys/resource.h>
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

// How a threaded stream's blocks reach its file: written in order at the
// descriptor, or placed at their offsets into a file the run made.
enum class Reach { WRITTEN, PLACED };

OutputStream streamTo(const testing::ScratchFile& file, Reach reach) {
  OutputStream out(::open(file.path().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644), 1 << 20, true);
  if (reach == Reach::PLACED) out.allowPlacing();
  return out;
}

std::string writtenOn(int threads, std::uint64_t seed, Reach reach = Reach::WRITTEN) {
  testing::ScratchFile file("threads" + std::to_string(threads));
  {
    OutputStream out = streamTo(file, reach);
    out.useThreads(threads);
    writeMixed(out, seed);
    EXPECT_TRUE(out.close());
  }
  return file.contents();
}

TEST(ThreadedStreamTest, SameBytesOnEveryThreadCount) {
  const std::string one = writtenOn(1, 7);
  ASSERT_GT(one.size(), 8 * BlockPipeline::BLOCK_TEXT);
  for (Reach reach : {Reach::WRITTEN, Reach::PLACED}) {
    for (int threads : {2, 3, 5, 16, 64}) {
      EXPECT_TRUE(one == writtenOn(threads, 7, reach))
          << threads << " threads, " << (reach == Reach::PLACED ? "placed" : "written");
    }
  }
}

// Flushed halfway, a placed file holds exactly what was written so far (no
// room ahead left at its end); written on after that, it holds all of it.
TEST(ThreadedStreamTest, AFlushedPlacedFileHoldsExactlyItsBytes) {
  testing::ScratchFile file("flushed");
  OutputStream out = streamTo(file, Reach::PLACED);
  out.useThreads(4);
  OutputStream first = OutputStream::inMemory();
  writeMixed(first, 9);
  first.flush();
  out.write(first.contents());
  ASSERT_TRUE(out.flush());
  EXPECT_TRUE(first.contents() == file.contents());
  out.write(first.contents());
  EXPECT_TRUE(out.close());
  EXPECT_TRUE(first.contents() + first.contents() == file.contents());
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

// A file size limit: the room a placed file keeps ahead of its bytes is
// never asked beyond it, so a scene within the limit is written whole, and
// one beyond it is a failed write told on flush, on any number of threads.
TEST(ThreadedStreamTest, AFileSizeLimitFailsOnlyAFileBeyondIt) {
  const std::string whole = writtenOn(1, 7);
  struct rlimit before {};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &before));
  // The program ignores SIGXFSZ, so that the limit shows as a failed write.
  void (*disposition)(int) = std::signal(SIGXFSZ, SIG_IGN);
  for (const rlim_t limit : {static_cast<rlim_t>(whole.size()), static_cast<rlim_t>(whole.size() - 1)}) {
    for (Reach reach : {Reach::WRITTEN, Reach::PLACED}) {
      for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(std::to_string(limit) + " bytes, " + std::to_string(threads) + " threads, " +
                     (reach == Reach::PLACED ? "placed" : "written"));
        testing::ScratchFile file("limit");
        OutputStream out = streamTo(file, reach);
        struct rlimit limited = before;
        limited.rlim_cur = limit;
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
        out.useThreads(threads);
        writeMixed(out, 7);
        const bool closed = out.close();
        ::setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(limit >= whole.size(), closed);
        if (closed) {
          EXPECT_TRUE(whole == file.contents());
        }
      }
    }
  }
  std::signal(SIGXFSZ, disposition);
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
// byte goes, as the mesh forms' later regions need, also after blocks were
// placed: a write at the descriptor and the stream's later bytes follow
// them.
TEST(ThreadedStreamTest, DescriptorOffsetPlusPendingIsTheNextBytesPlace) {
  for (Reach reach : {Reach::WRITTEN, Reach::PLACED}) {
    SCOPED_TRACE(reach == Reach::PLACED ? "placed" : "written");
    testing::ScratchFile file("stream");
    OutputStream out = streamTo(file, reach);
    out.useThreads(4);
    const std::string text(BlockPipeline::BLOCK_TEXT / 3 + 5, 'x');
    for (int i = 0; i < 40; ++i) out.write(text);
    const int fd = out.descriptor();
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    EXPECT_EQ(40 * text.size(), static_cast<std::size_t>(at) + out.pending());
    out.flush();
    ASSERT_EQ(4, ::write(fd, "mesh", 4));
    for (int i = 0; i < 10; ++i) out.write(text);
    EXPECT_TRUE(out.close());
    std::string expected;
    for (int i = 0; i < 40; ++i) expected += text;
    expected += "mesh";
    for (int i = 0; i < 10; ++i) expected += text;
    EXPECT_TRUE(expected == file.contents());
  }
}

}  // namespace
}  // namespace huva
