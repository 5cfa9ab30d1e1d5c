// A writer on its own thread: it gets the walk's calls in their order, and
// what it throws comes back to the walk at the next point that waits for it.
#include "scene/writer_thread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace huva::testing {
namespace {

// Notes every call, and on which thread it came; throws at dot `failAt`.
class NotingWriter final : public SceneWriter {
 public:
  NotingWriter(std::string& notes, std::thread::id& thread, int failAt = -1)
      : notes_(notes), thread_(thread), failAt_(failAt) {}
  void writePreamble() override { note("P"); }
  void openModel(const ModelOutline& outline) override {
    note("M", outline.filledStrands);
  }
  void openStrand(bool separated) override { note(separated ? "S+" : "S"); }
  void closeStrand(const Extents& box) override { note("s", static_cast<long>(box.maxX)); }
  void closeModel(const Extents&) override { note("m"); }
  bool wantsMeasuringPass() const override { return true; }
  void beginPass(bool measuring) override { note(measuring ? "B1" : "B0"); }
  void writeDot(const DotPoint& dot) override {
    if (dots_++ == failAt_) throw std::runtime_error("dot " + std::to_string(failAt_));
    note("d", static_cast<long>(dot.x));
  }
  void writeCylinder(const Segment& segment) override {
    note("c", static_cast<long>(segment.to.x));
  }
  void writeTaper(const Segment& segment, const Taper& taper) override {
    note("t", static_cast<long>(segment.to.x) * 10 + static_cast<long>(taper.length));
  }

 private:
  void note(const char* tag, long value = -1) {
    notes_.append(tag);
    if (value >= 0) notes_.append(std::to_string(value));
    notes_.push_back(' ');
    if (tag[0] != 'B') thread_ = std::this_thread::get_id();
  }
  std::string& notes_;
  std::thread::id& thread_;
  int failAt_;
  int dots_ = 0;
};

// A threaded stream to /dev/null, which gives the writer its thread.
struct ThreadedNull {
  ThreadedNull() : fd(::open("/dev/null", O_WRONLY)), out(fd) { out.useThreads(2); }
  ~ThreadedNull() { ::close(fd); }
  int fd;
  OutputStream out;
};

// The calls of a model of `dots` dots in strands of 1,000.
void walk(SceneWriter& writer, int dots) {
  writer.writePreamble();
  ModelOutline outline;
  outline.filledStrands = 7;
  writer.openModel(outline);
  for (int i = 0; i < dots; ++i) {
    if (i > 0 && i % 1000 == 0) {
      Extents box;
      box.maxX = i;
      writer.closeStrand(box);
      writer.openStrand(i % 2000 == 0);
    }
    DotPoint dot{static_cast<double>(i), 0, 0, 1};
    Segment segment;
    segment.to = dot;
    if (i % 3 == 0) {
      writer.writeCylinder(segment);
    } else {
      Taper taper;
      taper.length = i % 7;
      writer.writeTaper(segment, taper);
    }
    writer.writeDot(dot);
  }
  writer.closeStrand(Extents{});
  writer.closeModel(Extents{});
}

TEST(WriterThread, MakesTheCallsInTheirOrderOnAnotherThread) {
  std::string direct, threaded;
  std::thread::id directThread, writerThread;
  {
    NotingWriter writer(direct, directThread);
    for (bool measuring : {true, false}) {
      writer.beginPass(measuring);
      walk(writer, 5500);  // batches of a thousand calls, and a part of one
    }
  }
  ThreadedNull null;
  std::unique_ptr<SceneWriter> writer =
      onOwnThread(std::make_unique<NotingWriter>(threaded, writerThread), null.out);
  EXPECT_TRUE(writer->wantsMeasuringPass());
  for (bool measuring : {true, false}) {
    writer->beginPass(measuring);
    walk(*writer, 5500);
    // closeModel waits: every call has been made when it returns.
    EXPECT_EQ(direct.substr(0, threaded.size()), threaded);
  }
  EXPECT_EQ(direct, threaded);
  EXPECT_NE(std::this_thread::get_id(), writerThread);
}

TEST(WriterThread, AFailureComesBackToTheWalkAndDropsTheRest) {
  std::string notes;
  std::thread::id thread;
  ThreadedNull null;
  std::unique_ptr<SceneWriter> writer =
      onOwnThread(std::make_unique<NotingWriter>(notes, thread, 2500), null.out);
  writer->beginPass(true);
  EXPECT_THROW(walk(*writer, 4000), std::runtime_error);  // thrown by closeModel
  EXPECT_EQ(std::string::npos, notes.find("d2500"));
  EXPECT_NE(std::string::npos, notes.find("d2499"));
  EXPECT_EQ(std::string::npos, notes.find("d2501"));
  EXPECT_EQ(std::string::npos, notes.find(" m "));
}

TEST(WriterThread, AWalkThatStopsHalfWayLeavesNoThreadBehind) {
  std::string notes;
  std::thread::id thread;
  ThreadedNull null;
  std::unique_ptr<SceneWriter> writer =
      onOwnThread(std::make_unique<NotingWriter>(notes, thread), null.out);
  writer->beginPass(true);
  for (int i = 0; i < 3000; ++i) writer->writeDot(DotPoint{});
  writer.reset();  // a read error ends the walk: what is queued is dropped
  SUCCEED();
}

TEST(WriterThread, AStreamWithoutWorkersKeepsTheWriterOnItsThread) {
  std::string notes;
  std::thread::id thread;
  OutputStream memory = OutputStream::inMemory();
  auto inner = std::make_unique<NotingWriter>(notes, thread);
  SceneWriter* const plain = inner.get();
  EXPECT_EQ(plain, onOwnThread(std::move(inner), memory).get());
}

}  // namespace
}  // namespace huva::testing
