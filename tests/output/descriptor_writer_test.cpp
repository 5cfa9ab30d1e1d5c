// A stream whose buffers a thread of its own writes (the console's).
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "output/number_writers.h"
#include "output/output_stream.h"
#include "scratch_file.h"

namespace huva {
namespace {

std::string readAll(int fd) {
  std::string got;
  char chunk[1 << 14];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) got.append(chunk, static_cast<std::size_t>(n));
  return got;
}

// Running lines as the walk writes them, through many buffers' seams.
void writeLines(OutputStream& out, int from, int to) {
  for (int n = from; n < to; ++n) {
    out.write("\r     Connecting dot ");
    writeInteger(out, n);
    out.write(n % 7 == 0 ? std::string(300, ' ') : std::string(" "));
  }
}

// Taking the thread writes nothing of what the stream holds (a console on
// a full pipe keeps the run waiting where it did); everything then arrives
// in order, once flushed, whatever the buffers' seams.
TEST(DescriptorWriterTest, WritesEverythingInOrderAndNothingWhenTaken) {
  OutputStream expected = OutputStream::inMemory();
  writeLines(expected, 1, 3000);
  expected.flush();
  testing::ScratchFile file("console");
  const int fd = ::open(file.path().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  OutputStream out(fd, 512);
  writeLines(out, 1, 5);  // less than a buffer
  out.writeOnAThread();
  EXPECT_EQ(0, ::lseek(fd, 0, SEEK_END));
  writeLines(out, 5, 3000);
  // Flushed means written.
  EXPECT_TRUE(out.flush());
  ASSERT_EQ(0, ::lseek(fd, 0, SEEK_SET));
  EXPECT_EQ(expected.contents(), readAll(fd));
  EXPECT_TRUE(out.close());
  ::close(fd);
}

// The writer is woken for every second buffer: a lone buffer handed on is
// written all the same when the stream is flushed, and when it ends.
TEST(DescriptorWriterTest, ALoneBufferIsWrittenOnFlushAndAtTheEnd) {
  testing::ScratchFile file("console");
  const int fd = ::open(file.path().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  {
    OutputStream out(fd, 512);
    out.writeOnAThread();
    out.write("one");
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(3, ::lseek(fd, 0, SEEK_END));
    out.write(" two");
  }
  ASSERT_EQ(0, ::lseek(fd, 0, SEEK_SET));
  EXPECT_EQ("one two", readAll(fd));
  ::close(fd);
}

// The first failed write is told by flush; what follows it is dropped.
TEST(DescriptorWriterTest, AFailedWriteIsToldOnFlush) {
  OutputStream out(::open("/dev/full", O_WRONLY), 512, true);
  out.writeOnAThread();
  writeLines(out, 0, 500);
  EXPECT_FALSE(out.flush());
  writeLines(out, 0, 10);
  EXPECT_FALSE(out.close());
}

}  // namespace
}  // namespace huva
