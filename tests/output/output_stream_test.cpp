#include "output/output_stream.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace huva {
namespace {

// A pipe whose reading end the test drains without waiting.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(0, ::pipe2(fds_, O_NONBLOCK | O_CLOEXEC)); }
  ~Pipe() {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  int writer() const { return fds_[1]; }
  // The writing end for a stream that owns it from now on.
  int handOver() {
    int fd = fds_[1];
    fds_[1] = -1;
    return fd;
  }
  std::string drain() const {
    std::string bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, n);
    return bytes;
  }

 private:
  int fds_[2] = {-1, -1};
};

// The start runs once, when the first byte is about to reach the
// descriptor: not while the bytes are only buffered.
TEST(OutputStreamStart, RunsOnceJustBeforeTheFirstByte) {
  Pipe pipe;
  OutputStream out(pipe.writer(), 512);
  int starts = 0;
  std::string seenAtStart = "not run";
  out.startBeforeFirstByte([&] {
    ++starts;
    seenAtStart = pipe.drain();
    return true;
  });
  out.write("buffered");
  EXPECT_EQ(0, starts);
  out.write(std::string(600, 'x'));  // more than the buffer holds
  EXPECT_EQ(1, starts);
  EXPECT_EQ("", seenAtStart);
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(1, starts);
  EXPECT_EQ("buffered" + std::string(600, 'x'), pipe.drain());
}

// A stream closed without a byte still runs it (an output emptied for an
// empty scene); a discarded one never does.
TEST(OutputStreamStart, RunsAtCloseAndNeverAfterDiscard) {
  {
    Pipe pipe;
    OutputStream out(pipe.handOver(), 512, true);
    bool started = false;
    out.startBeforeFirstByte([&] { return started = true; });
    EXPECT_TRUE(out.close());
    EXPECT_TRUE(started);
  }
  {
    Pipe pipe;
    OutputStream out(pipe.handOver(), 512, true);
    bool started = false;
    out.startBeforeFirstByte([&] { return started = true; });
    out.write("scene");
    out.discard();
    EXPECT_FALSE(out.close());
    EXPECT_FALSE(started);
    EXPECT_EQ("", pipe.drain());
  }
}

// A start that fails is a failed write: nothing reaches the descriptor.
TEST(OutputStreamStart, AFailedStartIsAFailedWrite) {
  Pipe pipe;
  OutputStream out(pipe.writer(), 512);
  out.startBeforeFirstByte([] { return false; });
  out.write("scene");
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.startNow());
  EXPECT_EQ("", pipe.drain());
}

// The buffered bytes follow the stream to its new descriptor.
TEST(OutputStreamSendTo, TakesTheBufferedBytesAlong) {
  Pipe first;
  Pipe second;
  OutputStream out(first.writer(), 512);
  out.write("banner");
  out.sendTo(second.writer());
  out.write(" and the rest");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ("", first.drain());
  EXPECT_EQ("banner and the rest", second.drain());
}

}  // namespace
}  // namespace huva
