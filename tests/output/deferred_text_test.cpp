// Whole texts handed to a threaded stream's workers (OutputStream::deferText)
// come out in their places among the bytes around them, the same for every
// thread count, with their NaNs counted and a failed write reported as in one
// thread.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "output/number_writers.h"
#include "output/output_stream.h"
#include "scratch_file.h"

namespace huva {
namespace {

// An object of the kind a form defers: a name copied into it, numbers of
// every size (some beyond 10^19, some not finite), and a repeated filler
// that makes some objects long.
struct Thing {
  char name[12];
  int precision;
  double values[4];
  std::uint32_t filler;
};

constexpr std::size_t THING_FIXED = 64;

void writeThing(OutputStream& out, const Thing& thing) {
  out.write("thing ");
  out.write(std::string_view(thing.name, std::strlen(thing.name)));
  out.write(" {");
  writeBlankTriple(out, thing.precision, thing.values[0], thing.values[1], thing.values[2]);
  out.write(" r");
  writeWideScalar(out, thing.precision, thing.values[3]);
  for (std::uint32_t i = 0; i < thing.filler; ++i) out.put('.');
  out.write(" }\n");
}

std::size_t maxBytesOf(const Thing& thing) {
  const Thing& t = thing;
  return THING_FIXED + t.filler +
         4 * numberTextMax(t.precision, {t.values[0], t.values[1], t.values[2], t.values[3]});
}

// What the things' jobs took in: their numbers, in the order the jobs ran
// or were folded in.
struct Order final : JobTally {
  std::vector<int> seen;
  std::unique_ptr<JobTally> emptyCopy() const override { return std::make_unique<Order>(); }
  void clear() override { seen.clear(); }
  void takeIn(const JobTally& later) override {
    const std::vector<int>& more = static_cast<const Order&>(later).seen;
    seen.insert(seen.end(), more.begin(), more.end());
  }
};

void writeThingTallied(OutputStream& out, const Thing& thing) {
  writeThing(out, thing);
  if (JobTally* tally = out.jobTally()) {
    static_cast<Order*>(tally)->seen.push_back(std::atoi(thing.name + 1));
  }
}

// A writer that says less than it writes: a fault its stream survives.
void writeTooMuch(OutputStream& out, const std::uint32_t& count) {
  out.write(std::string(count, 'x'));
}

// Deferred objects between plain text and numbers written at once: objects
// at every place of a block (its text full, its numbers full, its job room
// full, its formatted room full), one longer than any block's room, one
// after a reserve larger than a block.
void writeScene(OutputStream& out, std::uint64_t seed, double special,
                void (*write)(OutputStream&, const Thing&) = &writeThing,
                const std::function<void(int)>& before = {}) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> small(-1e4, 1e4);
  const double specials[] = {0.0, -0.0, 1e18, -9.99e18, 1e19, 3e25, -1e300, special};
  for (int i = 0; i < 40000; ++i) {
    if (before) before(i);
    Thing thing{};
    std::snprintf(thing.name, sizeof thing.name, "t%d", i);
    thing.precision = i % 11;
    for (double& value : thing.values) value = i % 13 == 0 ? specials[i % 8] : small(random);
    thing.filler = i % 97 == 0 ? 2000 : static_cast<std::uint32_t>(i % 5);
    if (i == 20000) thing.filler = static_cast<std::uint32_t>(BlockPipeline::FORMATTED_ROOM);
    out.deferText(write, thing, maxBytesOf(thing));
    switch (i % 7) {
      case 0:
        writeBlankTriple(out, 6, thing.values[0], 1.0, -2.0);
        break;
      case 1:
        out.write("// between\n");
        break;
      case 2:
        // Objects one after the other with nothing between them, and a
        // number deferred right after one.
        out.deferText(write, thing, maxBytesOf(thing));
        writeBlankNumber(out, 3, thing.values[1]);
        break;
      case 3:
        if (i % 9000 == 3) {
          char* place = out.reserve(2 * BlockPipeline::BLOCK_TEXT);
          std::memset(place, 'R', BlockPipeline::BLOCK_TEXT + 7);
          out.commit(BlockPipeline::BLOCK_TEXT + 7);
        }
        break;
      default:
        break;
    }
  }
}

struct Written {
  std::string bytes;
  std::uint64_t nonFinite = 0;
};

Written writtenOn(int threads, std::uint64_t seed, double special, bool bytesOnly = false) {
  testing::ScratchFile file("deferred" + std::to_string(threads));
  Written written;
  OutputStream out(::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1 << 16, true);
  out.useThreads(threads, bytesOnly);
  EXPECT_EQ(threads > 1, out.threaded());
  writeScene(out, seed, special);
  written.nonFinite = out.nonFiniteNumbers();
  EXPECT_TRUE(out.close());
  EXPECT_EQ(0u, out.oversizedTexts());
  written.bytes = file.contents();
  return written;
}

TEST(DeferredTextTest, SameBytesAndCountsOnEveryThreadCount) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double special : {0.25, nan}) {
    const Written one = writtenOn(1, 11, special);
    ASSERT_GT(one.bytes.size(), 8 * BlockPipeline::BLOCK_TEXT);
    EXPECT_EQ(std::isnan(special), one.nonFinite != 0);
    for (int threads : {2, 3, 4, 8, 64}) {
      const Written many = writtenOn(threads, 11, special);
      EXPECT_TRUE(one.bytes == many.bytes) << threads << " threads";
      EXPECT_EQ(one.nonFinite, many.nonFinite) << threads << " threads";
    }
  }
}

// A stream meant for bytes alone, given numbers and texts to defer all the
// same, writes them at once where it has no room for them: the same bytes
// and counts, its blocks' formatted text grown for the numbers they hold.
TEST(DeferredTextTest, AStreamOfBytesOnlyWritesWhatItIsGivenToDefer) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double special : {0.25, nan}) {
    const Written one = writtenOn(1, 12, special);
    for (int threads : {2, 3, 8}) {
      const Written bytesOnly = writtenOn(threads, 12, special, true);
      EXPECT_TRUE(one.bytes == bytesOnly.bytes) << threads << " threads";
      EXPECT_EQ(one.nonFinite, bytesOnly.nonFinite) << threads << " threads";
    }
  }
}

// The NaNs of the objects still buffered are counted without handing them
// on: nothing reaches the descriptor for the asking, so a scene refused for
// them never starts its file.
TEST(DeferredTextTest, NaNsOfBufferedObjectsAreCountedWithoutWriting) {
  testing::ScratchFile file("stream");
  OutputStream out(::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1 << 16, true);
  out.useThreads(4);
  bool started = false;
  out.startBeforeFirstByte([&] { return started = true; });
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Thing thing{"a", 6, {1.0, nan, -inf, 2.0}, 0};
  out.deferText(&writeThing, thing, maxBytesOf(thing));
  out.write("|");
  EXPECT_EQ(2u, out.nonFiniteNumbers());
  EXPECT_EQ(2u, out.nonFiniteNumbers()) << "asking again counts nothing twice";
  EXPECT_FALSE(started);
  EXPECT_EQ(0, ::lseek(out.descriptor(), 0, SEEK_END));
  EXPECT_TRUE(out.close());
  EXPECT_EQ(2u, out.nonFiniteNumbers());
  EXPECT_EQ("thing a { 1.000000   r  2.000000 }\n|", file.contents());
}

// A full device: the write fails on a worker and is reported when the
// stream is flushed, as in one thread; the NaNs of the objects after the
// failure are counted all the same, and so are those of a stream whose
// start failed before any block was written.
TEST(DeferredTextTest, AFailedWriteIsReportedOnFlushAndNaNsStillCount) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::uint64_t expected = writtenOn(1, 5, nan).nonFinite;
  ASSERT_GT(expected, 0u);
  for (int threads : {1, 2, 8}) {
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    OutputStream out(fd, 1 << 16, true);
    out.useThreads(threads);
    writeScene(out, 5, nan);
    EXPECT_EQ(expected, out.nonFiniteNumbers()) << threads << " threads";
    EXPECT_FALSE(out.flush()) << threads << " threads";
    EXPECT_FALSE(out.close());
  }
  testing::ScratchFile file("stream");
  OutputStream out(::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1 << 16, true);
  out.useThreads(3);
  out.startBeforeFirstByte([] { return false; });
  writeScene(out, 5, nan);
  EXPECT_EQ(expected, out.nonFiniteNumbers());
  EXPECT_FALSE(out.close());
  EXPECT_EQ("", file.contents());
}

// What the jobs take in besides their texts reaches the stream's tally in
// the jobs' order, each job once, on every thread count: with a tally
// settled in the middle of a buffer (its jobs run for it there, and not
// taken in again when the buffer is written), with a write that fails and
// with a start that fails. The texts stay those of one thread.
TEST(DeferredTextTest, JobsTakeInTheirTallyInTheirOrderOnce) {
  const std::string plain = writtenOn(1, 7, 0.25).bytes;
  Order expected;
  {
    OutputStream once = OutputStream::inMemory();
    once.tallyJobsInto(&expected);
    writeScene(once, 7, 0.25, &writeThingTallied);
    once.flush();
    EXPECT_TRUE(plain == once.contents());
  }
  ASSERT_GT(expected.seen.size(), 40000u);
  enum class Fault { NONE, WRITE, START };
  for (Fault fault : {Fault::NONE, Fault::WRITE, Fault::START}) {
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, fault " +
                   std::to_string(static_cast<int>(fault)));
      testing::ScratchFile file("tallied");
      const int fd = fault == Fault::WRITE
                         ? ::open("/dev/full", O_WRONLY)
                         : ::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      OutputStream out(fd, 1 << 16, true);
      out.useThreads(threads);
      if (fault == Fault::START) out.startBeforeFirstByte([] { return false; });
      Order order;
      out.tallyJobsInto(&order);
      std::size_t jobs = 0;  // deferred before the thing about to come
      writeScene(out, 7, 0.25, &writeThingTallied, [&](int i) {
        if (i % 9973 != 5) return;
        while (jobs < expected.seen.size() && expected.seen[jobs] < i) ++jobs;
        out.settleTally();
        EXPECT_EQ(std::vector<int>(expected.seen.begin(), expected.seen.begin() + jobs),
                  order.seen);
      });
      out.settleTally();
      EXPECT_EQ(expected.seen, order.seen);
      EXPECT_EQ(fault == Fault::NONE, out.close());
      out.tallyJobsInto(nullptr);
      EXPECT_EQ(expected.seen, order.seen) << "nothing taken in twice";
      if (fault == Fault::NONE) {
        EXPECT_TRUE(plain == file.contents());
      }
    }
  }
}

// A writer that breaks its word loses no byte; the stream tells of it.
TEST(DeferredTextTest, AnObjectLongerThanItsWordKeepsItsBytes) {
  testing::ScratchFile file("stream");
  std::string expected;
  {
    OutputStream out(::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1 << 16,
                     true);
    out.useThreads(3);
    for (std::uint32_t i = 0; i < 300; ++i) {
      const std::uint32_t count = i % 3 == 0 ? 9000 : 5;
      out.deferText(&writeTooMuch, count, 8);
      out.write("|");
      expected += std::string(count, 'x') + "|";
    }
    EXPECT_TRUE(out.close());
    EXPECT_EQ(100u, out.oversizedTexts());
  }
  EXPECT_TRUE(expected == file.contents());
}

// Unthreaded, and in memory, the text is written at once.
TEST(DeferredTextTest, UnthreadedStreamsWriteAtOnce) {
  OutputStream out = OutputStream::inMemory();
  out.useThreads(8);
  EXPECT_FALSE(out.threaded());
  Thing thing{"m", 2, {1.0, 2.0, 3.0, 0.5}, 1};
  out.deferText(&writeThing, thing, maxBytesOf(thing));
  EXPECT_EQ(0u, out.oversizedTexts());
  out.flush();
  EXPECT_EQ("thing m { 1.00  2.00  3.00 r      0.50. }\n", out.contents());
}

}  // namespace
}  // namespace huva
