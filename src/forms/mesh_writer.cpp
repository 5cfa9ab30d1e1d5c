#include "forms/mesh_writer.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <deque>
#include <exception>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "geometry/cone_ends.h"
#include "geometry/taper.h"
#include "output/page_reserver.h"
#include "output/worker_thread.h"
#include "output/write_all.h"

namespace huva {
namespace {

constexpr std::size_t REGION_BUFFER_SIZE = 1 << 20;

// The same bits (a NaN equals itself here).
template <typename T>
[[maybe_unused]] bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
[[maybe_unused]] bool sameSegment(const Segment& a, const Segment& b) {
  return sameBits(a.from, b.from) && sameBits(a.to, b.to) && sameBits(a.length, b.length) &&
         sameBits(a.angleZ, b.angleZ) && sameBits(a.angleY, b.angleY);
}
[[maybe_unused]] bool sameTaper(const Taper& a, const std::optional<Taper>& b) {
  return b && a.curIsBig == b->curIsBig && sameBits(a.smallToApex, b->smallToApex) &&
         sameBits(a.bigToApex, b->bigToApex) && sameBits(a.bigPlane, b->bigPlane) &&
         sameBits(a.smallPlane, b->smallPlane) && sameBits(a.length, b->length) &&
         sameBits(a.bigEndRadius, b->bigEndRadius) &&
         sameBits(a.smallEndRadius, b->smallEndRadius) && sameBits(a.stretch, b->stretch);
}

// The strands' lanes of either pass: as many as the threads asked for
// beside the walk's, at most this many. While they run, the stream's own
// threads have little to write (nothing while measuring, only the file's
// start with lanes that write at places).
constexpr int MAX_LANES = 7;

// The sphere of `dot`, and every vertex made from it, has coordinates a
// float32 holds.
bool fitsFloat(const DotPoint& dot) {
  const double r = std::fabs(dot.radius);
  return std::fabs(dot.x) + r <= FLT_MAX && std::fabs(dot.y) + r <= FLT_MAX &&
         std::fabs(dot.z) + r <= FLT_MAX;
}

}  // namespace

LaterRegion::~LaterRegion() {
  stopThread();
  if (spill_ != nullptr) std::fclose(spill_);
}

void LaterRegion::start(OutputStream& out, std::uint64_t offset) {
  out_ = &out;
  buffer_.resize(REGION_BUFFER_SIZE);
  used_ = 0;
  failed_ = false;
  // Writing at the descriptor itself begins the output (an output written
  // in place is emptied first).
  if (!out.startNow()) failed_ = true;
  const int fd = out.descriptor();
  const off_t position = fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
  if (position >= 0) {
    fd_ = fd;
    at_ = static_cast<std::uint64_t>(position) + out.pending() + offset;
    if (out.threaded()) {
      // The kernel's copy of this run goes beside the making of the model
      // (on a .ply at /r 24 it was a tenth of the writer's thread).
      writing_.resize(REGION_BUFFER_SIZE);
      try {
        thread_ = startWorker([this] { writeLater(); });
      } catch (const std::system_error&) {
        // No thread to be had: the region writes on the writer's thread.
      }
    }
    return;
  }
  spill_ = std::tmpfile();
  if (spill_ == nullptr) failed_ = true;
}

void LaterRegion::makeRoom(std::size_t n) {
  drain();
  // A part larger than the buffer would run past its end: the buffer
  // grows to hold it (no input found so far reaches the 1 MiB).
  if (buffer_.size() < n) buffer_.resize(n);
}

bool LaterRegion::writeAt(const char* bytes, std::size_t count, std::uint64_t at) {
  return writeAllAt(fd_, bytes, count, at);
}

void LaterRegion::drain() {
  const std::size_t count = used_;
  used_ = 0;
  if (failed_ || count == 0) return;
  if (fd_ < 0) {
    if (std::fwrite(buffer_.data(), 1, count, spill_) != count) failed_ = true;
    return;
  }
  if (!thread_.joinable()) {
    if (!writeAt(buffer_.data(), count, at_)) failed_ = true;
    at_ += count;
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !holding_; });
  if (writeFailed_) {
    failed_ = true;
    return;
  }
  std::swap(buffer_, writing_);
  if (buffer_.size() < writing_.size()) buffer_.resize(writing_.size());
  writingCount_ = count;
  writingAt_ = at_;
  at_ += count;
  holding_ = true;
  changed_.notify_all();
}

void LaterRegion::writeLater() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return holding_ || stopping_; });
    if (!holding_) return;
    lock.unlock();
    const bool written = writeAt(writing_.data(), writingCount_, writingAt_);
    lock.lock();
    if (!written) writeFailed_ = true;
    holding_ = false;
    changed_.notify_all();
  }
}

void LaterRegion::waitWritten() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !holding_; });
  if (writeFailed_) failed_ = true;
}

void LaterRegion::stopThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void LaterRegion::finish() {
  drain();
  if (thread_.joinable()) {
    waitWritten();
    stopThread();
  }
  if (spill_ != nullptr && !failed_) {
    if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) failed_ = true;
    std::vector<char> chunk(REGION_BUFFER_SIZE);
    std::size_t n;
    while (!failed_ && (n = std::fread(chunk.data(), 1, chunk.size(), spill_)) > 0) {
      out_->write(std::string_view(chunk.data(), n));
    }
    if (std::ferror(spill_)) failed_ = true;
  }
  if (spill_ != nullptr) {
    std::fclose(spill_);
    spill_ = nullptr;
  }
  buffer_ = {};
  writing_ = {};
  if (failed_) throw FormRefusal{std::string(WRITE_ERROR_TEXT)};
}

// The writing pass's workers: the walk's side (the writer's thread) plans
// the skin in order and fills batches with the zones' plans and the other
// parts' bytes; a worker makes a batch's zones and encodes every part of it
// into the batch's bytes; the writer's thread writes the batches in the
// order they were filled. A fixed number of batches, each of bounded
// weight, so memory does not grow with the model.
class PartWorkers {
 public:
  // A batch is handed on at this weight (plans and bytes held, roughly).
  // Each hand-on wakes a worker, a system call: a batch holds about a
  // hundred zones at /r 6.
  static constexpr std::size_t BATCH_WEIGHT = 256 << 10;
  static constexpr std::size_t BATCH_ITEMS = 4096;

  PartWorkers(MeshWriter& form, int workers) : form_(form) {
    const std::size_t batches = static_cast<std::size_t>(workers) + 2;
    batches_.resize(batches);
    for (Batch& batch : batches_) free_.push_back(&batch);
    try {
      for (int i = 0; i < workers; ++i) {
        makers_.push_back(std::make_unique<Maker>(form.tessellator_));
        Maker* maker = makers_.back().get();
        threads_.push_back(startWorker([this, maker] { work(*maker); }));
      }
    } catch (...) {
      stop();
      throw;
    }
  }
  ~PartWorkers() { stop(); }
  PartWorkers(const PartWorkers&) = delete;
  PartWorkers& operator=(const PartWorkers&) = delete;

  void zone(const StrandSkin& planner, const PartPlace& place, std::size_t vertices,
            std::size_t triangles) {
    Batch& batch = filling();
    const std::size_t bytes = planner.planBytes();
    const std::size_t at = batch.plans.used;
    planner.copyPlan(batch.plans.reserve(bytes));
    batch.plans.commit(bytes);
    batch.items.push_back({true, at, place, 0, 0, 0, 0});
    // At most what any form encodes them in.
    batch.weight += bytes + 24 * vertices + 50 * triangles;
    if (batch.weight >= BATCH_WEIGHT || batch.items.size() >= BATCH_ITEMS) handOn();
  }

  // A part made on the writer's thread, encoded there into its batch.
  void ready(const MeshPart& part, const PartPlace& place) {
    Batch& batch = filling();
    const std::size_t main = batch.sideMain.used, later = batch.sideLater.used;
    form_.encodePart(part, place, batch.sideMain, batch.sideLater);
    batch.items.push_back(
        {false, 0, place, main, batch.sideMain.used, later, batch.sideLater.used});
    batch.weight += batch.sideMain.used - main + batch.sideLater.used - later;
    if (batch.weight >= BATCH_WEIGHT || batch.items.size() >= BATCH_ITEMS) handOn();
  }

  // Every batch made and written, in order; a worker's failure is thrown.
  void finish() {
    if (filling_ != nullptr && !filling_->items.empty()) handOn();
    while (!order_.empty()) writeOldest(true);
  }

 private:
  struct Item {
    bool zone;
    std::size_t plan;
    PartPlace place;
    std::size_t mainFrom, mainTo, laterFrom, laterTo;  // a ready part's side bytes
  };
  struct Batch {
    std::vector<Item> items;
    ByteRun plans;  // the zones' plans (StrandSkin::copyPlan)
    ByteRun sideMain, sideLater;  // the ready parts' bytes
    ByteRun main, later;          // the batch's bytes, made by a worker
    std::size_t weight = 0;
    bool done = false;
    std::exception_ptr failure;
  };
  // A worker's skin, which makes the planned zones, and what it hands them to.
  struct Maker final : PartSink {
    explicit Maker(const Tessellator& tessellator) : skin(tessellator, *this) {}
    void take(const MeshPart& part) override { form->encodePart(part, *place, *main, *later); }
    void count(const MeshPart&, std::size_t) override {}
    void count(std::size_t, std::size_t) override {}
    StrandSkin skin;
    const MeshWriter* form = nullptr;
    const PartPlace* place = nullptr;
    ByteRun* main = nullptr;
    ByteRun* later = nullptr;
  };

  Batch& filling() {
    if (filling_ == nullptr) {
      // Batches made meanwhile are written as soon as they can be.
      while (!order_.empty() && isDone(order_.front())) writeOldest(false);
      if (free_.empty()) writeOldest(true);
      filling_ = free_.back();
      free_.pop_back();
      filling_->items.clear();
      filling_->plans.used = 0;
      filling_->sideMain.used = filling_->sideLater.used = 0;
      filling_->main.used = filling_->later.used = 0;
      filling_->weight = 0;
      filling_->done = false;
      filling_->failure = nullptr;
    }
    return *filling_;
  }

  void handOn() {
    Batch* batch = filling_;
    filling_ = nullptr;
    order_.push_back(batch);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queued_.push_back(batch);
    }
    workToDo_.notify_one();
  }

  bool isDone(Batch* batch) {
    std::lock_guard<std::mutex> lock(mutex_);
    return batch->done;
  }

  // Writes the oldest batch handed on, waiting for it if `wait`.
  void writeOldest(bool wait) {
    Batch* batch = order_.front();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!batch->done && !wait) return;
      batchDone_.wait(lock, [batch] { return batch->done; });
    }
    order_.pop_front();
    free_.push_back(batch);
    if (batch->failure) std::rethrow_exception(batch->failure);
    form_.writeEncoded(batch->main.text(), batch->later.text());
  }

  void work(Maker& maker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workToDo_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
      if (stopping_) return;
      Batch* batch = queued_.front();
      queued_.pop_front();
      lock.unlock();
      try {
        make(maker, *batch);
      } catch (...) {
        batch->failure = std::current_exception();
      }
      lock.lock();
      batch->done = true;
      batchDone_.notify_all();
    }
  }

  void make(Maker& maker, Batch& batch) {
    maker.form = &form_;
    maker.main = &batch.main;
    maker.later = &batch.later;
    const std::string_view sideMain = batch.sideMain.text(), sideLater = batch.sideLater.text();
    for (const Item& item : batch.items) {
      if (item.zone) {
        maker.place = &item.place;
        maker.skin.makePlanned(batch.plans.text().data() + item.plan);
        continue;
      }
      const std::string_view main = sideMain.substr(item.mainFrom, item.mainTo - item.mainFrom);
      const std::string_view later =
          sideLater.substr(item.laterFrom, item.laterTo - item.laterFrom);
      if (!main.empty()) std::memcpy(batch.main.reserve(main.size()), main.data(), main.size());
      batch.main.commit(main.size());
      if (!later.empty()) {
        std::memcpy(batch.later.reserve(later.size()), later.data(), later.size());
      }
      batch.later.commit(later.size());
    }
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    workToDo_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  MeshWriter& form_;
  std::vector<Batch> batches_;
  std::vector<std::unique_ptr<Maker>> makers_;
  std::vector<std::thread> threads_;
  // The writer's thread only: the batch it fills, the free ones, and those
  // handed on, oldest first.
  Batch* filling_ = nullptr;
  std::vector<Batch*> free_;
  std::deque<Batch*> order_;

  std::mutex mutex_;
  std::condition_variable workToDo_;
  std::condition_variable batchDone_;
  std::deque<Batch*> queued_;  // handed on, not yet taken by a worker
  bool stopping_ = false;
};

// Strands that have nothing to do with each other (neither /m nor /c), on
// a few lanes, a thread each with a skin of its own, while the writer's
// thread goes on. The skin's calls travel as records of a few bytes in
// batches of fixed size, a fixed number of them; the strands go in runs, a
// run's calls all to one lane, in order, and a lane takes its runs in
// order. A run closes at the end of a strand that ends after an eighth of a
// batch, so the next run starts on the next lane.
//
// A lane makes a strand far slower than the walk hands it on, so the lanes
// keep busy only while several strands' calls are in flight at once: a
// record holds only the dots (a taper's segment and cone are worked out
// again on the lane, by the same functions), which puts some 30 thousand
// dots in flight in under 3 MiB. (With calls of 232 bytes and a tenth of
// that in flight, a .ply of 1M dots in strands of 5,000 at /r 6 took
// 1.40 s, the lanes 20-30 % busy each; perf.)
//
// Measuring, a lane counts (and bounds, where the form lists boxes) its
// strands: the counts are sums and the boxes unions, whatever lane made
// them; a strand's own go to its place in the form's list, and each run's
// counts to its place in the list of runs. Where the form lists boxes, a
// lane also takes each run's spheres and end circles in for the camera, a
// frame for each run, which the form folds in the runs' order
// (Framing::takeIn): the same frame as one taken in by the writer's thread,
// which took a .glb's measuring pass twice as long (perf).
//
// Writing, the runs are those the measuring pass counted, so the vertices
// and triangles before each, and with them its bytes' places in the file,
// are known: a lane makes and encodes its run's parts and writes them at
// their places (pwrite), a bounded buffer at a time, while the other lanes
// write theirs. The stream itself holds only what comes before the parts.
class StrandLanes {
 public:
  static constexpr std::size_t BATCH_BYTES = 32 << 10;
  static constexpr std::size_t CLOSE_AFTER = BATCH_BYTES / 8;
  // Batches for each lane (and a few more): the calls in flight.
  static constexpr std::size_t BATCHES_A_LANE = 12;
  // A writing lane's bytes go to the file at this size: each lane holds
  // about this much, which on a run of fewer strands than lanes is memory
  // that a larger model takes and a smaller does not.
  static constexpr std::size_t FLUSH_BYTES = 128 << 10;

  // What a measuring lane found of one strand: the list's place `slot`.
  struct StrandFound {
    std::size_t slot;
    std::uint64_t vertices, triangles;
    StoredBox box;
  };
  // What it found of one run: its place among the runs, and, with boxes,
  // the frame of its spheres and end circles.
  struct RunFound {
    std::size_t run;
    std::uint64_t strands, vertices, triangles;
    Framing framing;
  };
  // Where a writing pass's runs go: the file, the first byte after what
  // the stream holds, the form's layout and the runs counted.
  struct Placing {
    const MeshWriter* form;
    int fd;
    std::uint64_t start;
    PartLayout layout;
    const std::vector<MeshWriter::StrandRun>* runs;
  };

  // Measuring lanes; `boxes`: the skins give their positions and every
  // strand is found apart, else only the sums are kept. With `reserver`
  // each run's bytes, `vertexBytes` a vertex and `triangleBytes` a
  // triangle, go to it when the run is counted.
  StrandLanes(const Tessellator& tessellator, int lanes, bool boxes,
              PageReserver* reserver = nullptr, std::uint64_t vertexBytes = 0,
              std::uint64_t triangleBytes = 0) {
    start(tessellator, lanes, boxes, nullptr, {reserver, vertexBytes, triangleBytes});
  }
  // Writing lanes.
  StrandLanes(const Tessellator& tessellator, int lanes, const Placing& placing)
      : placing_(&placingCopy_), placingCopy_(placing) {
    start(tessellator, lanes, false, placing_, Reserving{});
  }
  ~StrandLanes() { stop(); }
  StrandLanes(const StrandLanes&) = delete;
  StrandLanes& operator=(const StrandLanes&) = delete;

  // `tag`: what the form noted for the strand (PartPlace::tag).
  void startStrand(std::uint32_t tag = 0) {
    std::memcpy(next(START, sizeof tag), &tag, sizeof tag);
  }
  void dot(const DotPoint& dot) { putPoints(next(DOT, POINT_BYTES), &dot, 1); }
  void join(const DotPoint& from, const DotPoint& to, const DotPoint& base,
            const DotPoint& apex) {
    const DotPoint points[4] = {from, to, base, apex};
    putPoints(next(JOIN, 4 * POINT_BYTES), points, 4);
  }
  // The tapered connector of `segment`, whose end circles the lane works
  // out itself (MeshWriter::writeTaper): they were a third of the writer's
  // thread in a .ply's measuring pass at /r 6 (perf). Only the two dots
  // travel: the segment and the taper are those of the two (prepareSegment,
  // computeTaper), which the lane makes again.
  void taper(const Segment& segment) {
    const DotPoint points[2] = {segment.from, segment.to};
    putPoints(next(TAPER, 2 * POINT_BYTES), points, 2);
  }
  // `slot`: the strand's place in the form's list of strands.
  void finishStrand(std::size_t slot) {
    const std::uint64_t at = slot;
    std::memcpy(next(FINISH, sizeof at), &at, sizeof at);
    ++runStrands_;
    if (placing_ == nullptr) {
      if (filling_->used >= CLOSE_AFTER) closeRun();
      return;
    }
    // The runs as counted; the last one takes whatever follows.
    const std::vector<MeshWriter::StrandRun>& runs = *placing_->runs;
    if (run_ + 1 < runs.size() && runStrands_ == runs[run_].strands) closeRun();
  }

  // Waits for every lane; measuring, the sums of all their strands and,
  // with boxes, each strand apart, and every run (a failure on a lane is
  // thrown).
  // `tooLarge`: a connector's end circle reaches beyond a float32.
  void finish(std::uint64_t& vertices, std::uint64_t& triangles,
              std::vector<StrandFound>& strands, std::vector<RunFound>& runs, bool& tooLarge) {
    // (The runs come lane by lane; the caller puts them in order.)
    // The run being filled ends here (its earlier batches may be handed on).
    if (filling_ != nullptr) closeRun();
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return inFlight_ == 0; });
    for (const auto& lane : lanes_) {
      if (lane->failure) std::rethrow_exception(lane->failure);
      vertices += lane->vertices;
      triangles += lane->triangles;
      if (lane->tooLarge) tooLarge = true;
      strands.insert(strands.end(), lane->found.begin(), lane->found.end());
      runs.insert(runs.end(), lane->runs.begin(), lane->runs.end());
    }
  }
  // Writing: waits for every lane to have written its runs.
  void finish() {
    std::uint64_t vertices = 0, triangles = 0;
    std::vector<StrandFound> strands;
    std::vector<RunFound> runs;
    bool tooLarge = false;
    finish(vertices, triangles, strands, runs, tooLarge);
  }

 private:
  // A record: its kind's byte, then a START's tag (4 bytes), a DOT's dot, a
  // JOIN's four points (from, to, base, apex), a TAPER's two dots or a
  // FINISH's slot (8 bytes); a point is its four doubles.
  enum Kind : unsigned char { START, DOT, JOIN, TAPER, FINISH };
  static constexpr std::size_t POINT_BYTES = sizeof(DotPoint);
  static constexpr std::size_t LARGEST_RECORD = 1 + 4 * POINT_BYTES;
  static_assert(POINT_BYTES == 4 * sizeof(double));
  static void putPoints(char* at, const DotPoint* points, std::size_t count) {
    std::memcpy(at, points, count * POINT_BYTES);
  }
  static const char* takePoint(const char* at, DotPoint& point) {
    std::memcpy(&point, at, POINT_BYTES);
    return at + POINT_BYTES;
  }
  // Measuring: the reserver the counted runs' bytes go to (or none), and
  // the bytes of a vertex and of a triangle.
  struct Reserving {
    PageReserver* reserver = nullptr;
    std::uint64_t vertexBytes = 0, triangleBytes = 0;
  };
  struct Batch {
    std::vector<char> bytes;
    std::size_t used = 0;
    std::size_t run = 0;    // the run its calls belong to
    bool endsRun = false;  // the run's last batch
  };
  struct Lane final : PartSink {
    Lane(const Tessellator& tessellator, bool boxes, const Placing* placing)
        : skin(tessellator, *this), boxes(boxes), placing(placing) {
      skin.setMeasuring(placing == nullptr, boxes);
    }
    void take(const MeshPart& part) override {
      if (placing == nullptr) {
        count(part, part.triangles.size());
        return;
      }
      PartPlace place;
      place.firstVertex = strandVertex;
      place.fileVertex = fileVertex;
      place.tag = tag;
      placing->form->encodePart(part, place, main, later);
      strandVertex += part.newVertices();
      fileVertex += part.newVertices();
      runTriangles += part.triangles.size();
      if (main.used + later.used >= FLUSH_BYTES) flush();
    }
    void count(const MeshPart& part, std::size_t t) override {
      if (boxes) {
        for (std::size_t i = part.earlier.size(); i < part.positions.size(); ++i) {
          strand.box.take(part.positions[i]);
        }
      }
      count(part.newVertices(), t);
    }
    void count(std::size_t v, std::size_t t) override {
      strand.vertices += v;
      strand.triangles += t;
    }
    // The strand ends: its counts into the sums, and into the list apart.
    void finishStrand(std::size_t slot) {
      vertices += strand.vertices;
      triangles += strand.triangles;
      runVertices += strand.vertices;
      runTriangles += strand.triangles;
      ++runStrands;
      if (boxes) {
        strand.slot = slot;
        found.push_back(strand);
      }
      strand = StrandFound{};
    }
    // Measuring: the run ends, its counts (and frame) into the list of runs.
    void finishRun(std::size_t run) {
      if (reserving.reserver != nullptr) {
        reserving.reserver->add(runVertices * reserving.vertexBytes +
                                runTriangles * reserving.triangleBytes);
      }
      runs.push_back({run, runStrands, runVertices, runTriangles, framing});
      runStrands = runVertices = runTriangles = 0;
      framing = Framing{};
    }
    // Measuring with boxes: what the camera takes in of a connector.
    void frame(const DotPoint& base, const DotPoint& apex) {
      const Vector3 axis{apex.x - base.x, apex.y - base.y, apex.z - base.z};
      framing.takeInCircle(base, axis);
      framing.takeInCircle(apex, axis);
    }
    // Writing: the run `run` starts; its bytes' places follow from the
    // counts before it.
    void startRun(std::size_t run) {
      const MeshWriter::StrandRun& counted = (*placing->runs)[run];
      const PartLayout& layout = placing->layout;
      fileVertex = counted.firstVertex;
      runVertex = counted.firstVertex;
      runTriangles = 0;
      mainAt = placing->start + counted.firstVertex * layout.vertexBytes +
               counted.firstTriangle * layout.triangleBytes;
      laterAt = placing->start + layout.laterStart + counted.firstTriangle * layout.laterTriangleBytes;
      current = run;
    }
    // Writing: the run ends; all of it is written. It made what the
    // measuring pass counted of it, or the runs after it would overwrite
    // or leave a gap.
    void endRun() {
      flush();
      assert(fileVertex - runVertex == (*placing->runs)[current].vertices &&
             runTriangles == (*placing->runs)[current].triangles);
    }
    void flush() {
      if (!writeAt(main.text(), mainAt) || !writeAt(later.text(), laterAt)) {
        throw FormRefusal{std::string(WRITE_ERROR_TEXT)};
      }
      mainAt += main.used;
      laterAt += later.used;
      main.used = later.used = 0;
    }
    bool writeAt(std::string_view bytes, std::uint64_t at) const {
      return writeAllAt(placing->fd, bytes.data(), bytes.size(), at);
    }

    StrandSkin skin;
    bool boxes;
    const Placing* placing;  // null while measuring
    StrandFound strand{};
    std::uint64_t vertices = 0, triangles = 0;
    std::uint64_t runStrands = 0, runVertices = 0, runTriangles = 0;
    std::vector<StrandFound> found;
    std::vector<RunFound> runs;
    Framing framing;  // measuring with boxes: the run's so far
    Reserving reserving;  // measuring: where the counted runs' bytes go
    // Writing: the run being made, the strand's and the file's vertices
    // before the next part, the tag of the strand, and where the next
    // bytes of each run of the file go.
    std::size_t current = SIZE_MAX;
    std::uint64_t strandVertex = 0, fileVertex = 0, runVertex = 0;
    std::uint32_t tag = 0;
    std::uint64_t mainAt = 0, laterAt = 0;
    ByteRun main, later;
    std::deque<Batch*> queued;  // under the lanes' mutex
    // Wakes this lane alone: woken all at once for every batch, the lanes
    // took a tenth of the writer's thread in futex calls (perf).
    std::condition_variable workToDo;
    std::exception_ptr failure;
    bool failed = false;
    bool tooLarge = false;  // measuring: an end circle beyond a float32
  };

  void start(const Tessellator& tessellator, int lanes, bool boxes, const Placing* placing,
             const Reserving& reserving) {
    batches_.resize(static_cast<std::size_t>(lanes) * BATCHES_A_LANE + 3);
    for (Batch& batch : batches_) {
      batch.bytes.resize(BATCH_BYTES);
      free_.push_back(&batch);
    }
    try {
      for (int i = 0; i < lanes; ++i) {
        lanes_.push_back(std::make_unique<Lane>(tessellator, boxes, placing));
        Lane* lane = lanes_.back().get();
        lane->reserving = reserving;
        threads_.push_back(startWorker([this, lane] { work(*lane); }));
      }
    } catch (...) {
      stop();
      throw;
    }
  }

  // Room for a record of `kind` with `size` bytes after its kind's.
  char* next(Kind kind, std::size_t size) {
    assert(1 + size <= LARGEST_RECORD);
    if (filling_ == nullptr) filling_ = takeFree();
    if (BATCH_BYTES - filling_->used < 1 + size) handOn(false);
    char* at = filling_->bytes.data() + filling_->used;
    *at = static_cast<char>(kind);
    filling_->used += 1 + size;
    return at + 1;
  }

  Batch* takeFree() {
    std::unique_lock<std::mutex> lock(mutex_);
    batchFreed_.wait(lock, [this] { return !free_.empty(); });
    Batch* batch = free_.back();
    free_.pop_back();
    batch->used = 0;
    batch->run = run_;
    batch->endsRun = false;
    return batch;
  }

  void closeRun() {
    filling_->endsRun = true;
    handOn(true);
    ++run_;
    runStrands_ = 0;
  }

  // The filled batch goes to its lane; at a run's end (`atEnd`) the next
  // batch goes to the next lane, else to the same one, which holds the
  // strand's state.
  void handOn(bool atEnd) {
    Lane& lane = *lanes_[nextLane_];
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lane.queued.push_back(filling_);
      ++inFlight_;
    }
    lane.workToDo.notify_one();
    if (atEnd) nextLane_ = (nextLane_ + 1) % lanes_.size();
    filling_ = atEnd ? nullptr : takeFree();
  }

  void work(Lane& lane) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      lane.workToDo.wait(lock, [this, &lane] { return stopping_ || !lane.queued.empty(); });
      if (stopping_) return;
      Batch* batch = lane.queued.front();
      lane.queued.pop_front();
      lock.unlock();
      if (!lane.failed) {
        try {
          if (lane.placing != nullptr && batch->run != lane.current) lane.startRun(batch->run);
          const char* at = batch->bytes.data();
          const char* end = at + batch->used;
          while (at != end) at = replay(lane, at);
          if (batch->endsRun) {
            if (lane.placing != nullptr) {
              lane.endRun();
            } else {
              lane.finishRun(batch->run);
            }
          }
        } catch (...) {
          lane.failure = std::current_exception();
          lane.failed = true;
        }
      }
      lock.lock();
      free_.push_back(batch);
      --inFlight_;
      batchFreed_.notify_all();
      if (inFlight_ == 0) idle_.notify_all();
    }
  }

  // Makes the record at `at`; returns the next one's place.
  static const char* replay(Lane& lane, const char* at) {
    StrandSkin& skin = lane.skin;
    const Kind kind = static_cast<Kind>(*at++);
    switch (kind) {
      case START: {
        std::uint32_t tag;
        std::memcpy(&tag, at, sizeof tag);
        skin.startStrand();
        lane.strandVertex = 0;
        lane.tag = tag;
        return at + sizeof tag;
      }
      case DOT: {
        DotPoint dot;
        at = takePoint(at, dot);
        if (lane.boxes) lane.framing.takeInSphere(dot);
        skin.dot(dot);
        return at;
      }
      case JOIN: {
        DotPoint from, to, base, apex;
        at = takePoint(takePoint(takePoint(takePoint(at, from), to), base), apex);
        if (lane.boxes) lane.frame(base, apex);
        skin.join(from, to, base, apex);
        return at;
      }
      case TAPER: {
        // As MeshWriter::writeTaper and addConnector do it.
        DotPoint from, to;
        at = takePoint(takePoint(at, from), to);
        if (lane.placing != nullptr && StrandSkin::hasCone(from, to)) {
          skin.join(from, to, from, to);
          return at;
        }
        const Segment segment = prepareSegment(from, to);
        const std::optional<Taper> taper = computeTaper(from.radius, to.radius, segment.length);
        // The walk hands on only the connectors that have a taper.
        assert(taper.has_value());
        if (!taper) return at;
        const ConeEnds ends = taperEnds(*taper, from, segment.angleZ, segment.angleY);
        if (lane.placing == nullptr && (!fitsFloat(ends.base) || !fitsFloat(ends.apex))) {
          lane.tooLarge = true;  // refused before the writing pass
          return at;
        }
        if (lane.boxes) lane.frame(ends.base, ends.apex);
        skin.join(from, to, ends.base, ends.apex);
        return at;
      }
      case FINISH: {
        std::uint64_t slot;
        std::memcpy(&slot, at, sizeof slot);
        skin.finishStrand(false);
        if (lane.placing == nullptr) lane.finishStrand(static_cast<std::size_t>(slot));
        return at + sizeof slot;
      }
    }
    assert(false);  // a record the lanes did not write
    return at;
  }

  // Every lane stops after the batch it makes; what is still queued is
  // dropped (the run failed), and no lane writes after this returns.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    for (const auto& lane : lanes_) lane->workToDo.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  const Placing* placing_ = nullptr;  // null while measuring
  Placing placingCopy_{};
  std::vector<Batch> batches_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::vector<std::thread> threads_;
  // The writer's thread only: the batch it fills, the next lane, the run
  // being filled and its strands so far.
  Batch* filling_ = nullptr;
  std::size_t nextLane_ = 0;
  std::size_t run_ = 0;
  std::uint64_t runStrands_ = 0;

  std::mutex mutex_;
  std::condition_variable batchFreed_;
  std::condition_variable idle_;
  std::vector<Batch*> free_;
  std::size_t inFlight_ = 0;  // batches handed on and not yet made
  bool stopping_ = false;
};

MeshWriter::MeshWriter(const SceneSettings& settings, OutputStream& out, bool needsBoxes)
    : s_(settings),
      out_(out),
      needsBoxes_(needsBoxes),
      tessellator_(settings.fineness),
      skinned_(!settings.spheresOnly && !settings.connectorsOnly && !settings.cylindersOnly),
      skin_(tessellator_, *this) {}

MeshWriter::~MeshWriter() { stopWork(); }

void MeshWriter::stopWork() {
  workers_.reset();
  lanes_.reset();
  reserver_.reset();
}

void MeshWriter::beginPass(bool measuring) {
  measuring_ = measuring;
  // The measuring skin only counts (and bounds what a form lists boxes of).
  skin_.setMeasuring(measuring, needsBoxes_);
  recentDots_.clear();
  holding_ = openWaits_ = firstDotWaits_ = false;
  workers_.reset();
  skin_.handPlansTo(nullptr);
  dotIndex_ = 0;
  if (measuring) {
    takeOvers_.clear();
    nextTakeOver_ = 0;
    siblingCuts_.clear();
    lones_.clear();
    nextLone_ = 0;
    loneCuts_.clear();
    boxesCut_ = false;
    unlistedBox_ = StoredBox{};
    runs_.clear();
    runsCounted_ = false;
    if (skinned_ && !s_.multipleComposites && !s_.closeChain && out_.threaded()) {
      const int lanes = std::clamp(out_.threads() - 1, 1, MAX_LANES);
      // Into the run's own file, for a form that will write its parts at
      // their places: the pages of the parts counted are had while the
      // rest is counted (a .ply of 1M dots at /r 6 written in 0.43 s, not
      // 0.54; they were had while the writing lanes took turns on the
      // file's lock). Not on a machine of two threads, where the counting
      // has none to spare.
      std::uint64_t vertexBytes = 0, triangleBytes = 0;
      if (lanes >= 2 && out_.placingAllowed() && partBytes(vertexBytes, triangleBytes)) {
        reserver_ = PageReserver::start(out_.descriptor());
      }
      try {
        lanes_ = std::make_unique<StrandLanes>(tessellator_, lanes, needsBoxes_, reserver_.get(),
                                               vertexBytes, triangleBytes);
      } catch (const std::system_error&) {
        lanes_.reset();  // no thread to be had: the skin counts here
        reserver_.reset();
      }
    }
    return;
  }
  if (lanes_) takeLanes();
  reserver_.reset();  // the lanes that fed it are gone
  std::sort(loneCuts_.begin(), loneCuts_.end(),
            [](const LoneCut& a, const LoneCut& b) { return a.dotIndex < b.dotIndex; });
  nextCut_ = 0;
  std::sort(siblingCuts_.begin(), siblingCuts_.end(),
            [](const SiblingCut& a, const SiblingCut& b) { return a.dotIndex < b.dotIndex; });
  nextSibling_ = 0;
  if (boxesCut_) {
    modelStored_ = unlistedBox_;
    for (const StrandMesh& strand : strands_) modelStored_.take(strand.box);
  }
  if (tooLargeCoordinates_) throw FormRefusal{std::string(COORDINATE_LIMIT_TEXT)};
  checkLimits();
  nextListed_ = 0;
  writtenVertices_ = 0;
  startFile();
  if (startPlacingLanes()) return;
  if (skinned_ && out_.threaded() && encodesElsewhere()) {
    // The walk and the writer's thread are two of the stream's threads;
    // the zones take the rest, at least one.
    const int workers = std::clamp(out_.threads() - 1, 1, 4);
    try {
      workers_ = std::make_unique<PartWorkers>(*this, workers);
      skin_.handPlansTo(this);
    } catch (const std::system_error&) {
      workers_.reset();  // no thread to be had: the zones are made here
    }
  }
}

bool MeshWriter::handsCallsOn() const { return lanes_ != nullptr; }

void MeshWriter::takeLanes() {
  std::vector<StrandLanes::StrandFound> found;
  std::vector<StrandLanes::RunFound> runs;
  bool tooLarge = false;
  lanes_->finish(totalVertices_, totalTriangles_, found, runs, tooLarge);
  if (tooLarge) tooLargeCoordinates_ = true;
  lanes_.reset();
  // The runs in order, each with the counts before it.
  runs_.assign(runs.size(), StrandRun{});
  runsCounted_ = true;
  for (const StrandLanes::RunFound& run : runs) {
    if (run.run >= runs_.size()) {
      runsCounted_ = false;
      continue;
    }
    runs_[run.run].strands = run.strands;
    runs_[run.run].vertices = run.vertices;
    runs_[run.run].triangles = run.triangles;
  }
  std::uint64_t vertices = 0, triangles = 0;
  for (StrandRun& run : runs_) {
    run.firstVertex = vertices;
    run.firstTriangle = triangles;
    vertices += run.vertices;
    triangles += run.triangles;
  }
  if (vertices != totalVertices_ || triangles != totalTriangles_) runsCounted_ = false;
  if (!needsBoxes_) return;
  // The camera's frame, run after run.
  std::sort(runs.begin(), runs.end(),
            [](const StrandLanes::RunFound& a, const StrandLanes::RunFound& b) { return a.run < b.run; });
  for (const StrandLanes::RunFound& run : runs) framing_.takeIn(run.framing);
  for (const StrandLanes::StrandFound& strand : found) {
    StrandMesh& listed = strands_[strand.slot];
    listed.vertices += strand.vertices;
    listed.triangles += strand.triangles;
    listed.box.take(strand.box);
  }
  // The model's box from the strands' in their order, as without lanes.
  for (const StrandMesh& strand : strands_) modelStored_.take(strand.box);
  // The list holds the strands with triangles, in order.
  std::erase_if(strands_, [](const StrandMesh& strand) { return strand.triangles == 0; });
}

bool MeshWriter::startPlacingLanes() {
  // Strands that depend on each other (/m, /c) are made in order, and so is
  // a model the measuring lanes did not count run by run.
  if (!runsCounted_ || runs_.empty() || !skinned_ || s_.multipleComposites || s_.closeChain ||
      !out_.threaded() || !encodesElsewhere() || totalTriangles_ == 0) {
    return false;
  }
  StrandLanes::Placing placing{};
  if (!placesParts(placing.layout)) return false;
  // Only a regular file written at places: a pipe, a device or a file
  // opened to append keeps the stream's order.
  if (!out_.startNow()) return false;
  const int fd = out_.descriptor();
  if (fd < 0) return false;
  struct stat file {};
  if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_APPEND) != 0) return false;
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0) return false;
  placing.form = this;
  placing.fd = fd;
  placing.start = static_cast<std::uint64_t>(position) + out_.pending();
  placing.runs = &runs_;
  try {
    lanes_ = std::make_unique<StrandLanes>(tessellator_, std::clamp(out_.threads() - 1, 1, MAX_LANES),
                                           placing);
  } catch (const std::system_error&) {
    lanes_.reset();  // no thread to be had: the parts go in order
    return false;
  }
  return true;
}

PartPlace MeshWriter::placeHere() {
  PartPlace place;
  place.firstVertex = current_.vertices;
  place.fileVertex = writtenVertices_;
  place.tag = partTag();
  return place;
}

void MeshWriter::put(const MeshPart& part) {
  if (workers_) {
    workers_->ready(part, placeHere());
  } else {
    writePart(part, current_.vertices, writtenVertices_);
  }
}

void MeshWriter::planned(const StrandSkin& planner, std::size_t vertices,
                         std::size_t triangles) {
  workers_->zone(planner, placeHere(), vertices, triangles);
  writtenVertices_ += vertices;
  current_.vertices += vertices;
  current_.triangles += triangles;
}

void MeshWriter::startStrand() {
  if (lanes_) {
    lanes_->startStrand(measuring_ ? 0 : partTag());
  } else {
    skin_.startStrand();
  }
  strandTookOver_ = false;
  restBox_ = StoredBox{};
  firstIndexPending_ = true;
  strandStarted_ = false;
  current_ = StrandMesh{};
  current_.number = strandNumber_;
  currentListed_ =
      !measuring_ && nextListed_ < strands_.size() && strands_[nextListed_].number == strandNumber_;
  if (currentListed_) startStrandData(strands_[nextListed_]);
}

void MeshWriter::endStrand() {
  if (measuring_) {
    totalVertices_ += current_.vertices;
    totalTriangles_ += current_.triangles;
    modelStored_.take(current_.box);
    // With lanes every strand keeps its place until their counts are in.
    if (needsBoxes_ && (current_.triangles > 0 || lanes_)) {
      strands_.push_back(current_);
    } else {
      unlistedBox_.take(current_.box);
    }
    if (strandTookOver_) {
      TakeOverSeen seen;
      seen.takeOver = strandTakeOver_;
      seen.dotIndex = strandFirstIndex_;
      if (needsBoxes_ && current_.triangles > 0) seen.listed = strands_.size() - 1;
      seen.restBox = restBox_;
      if (takeOvers_.size() < TAKE_OVER_CAPACITY) {
        takeOvers_.push_back(std::move(seen));
      } else {
        takeOvers_[nextTakeOver_] = std::move(seen);
        nextTakeOver_ = (nextTakeOver_ + 1) % TAKE_OVER_CAPACITY;
      }
    }
    return;
  }
  if (currentListed_) endStrandData(strands_[nextListed_++]);
}

void MeshWriter::openModel(const ModelOutline& outline) {
  walkDots_ = 0;
  walkConnector_ = false;
  strandNumber_ = 1;
  startStrand();
  // A chain that /c closes within its only strand is one loop.
  if (skinned_ && s_.closeChain && outline.filledStrands == 1) skin_.startStrand(&outline.lastDot);
}

void MeshWriter::openStrand(bool /*separated*/) {
  walkDots_ = 0;
  walkConnector_ = false;
  if (holding_) {
    openWaits_ = true;
    strandStarted_ = false;
    return;
  }
  ++strandNumber_;
  startStrand();
}

void MeshWriter::closeStrand(const Extents& /*strandBox*/) {
  if (holding_) releaseHeld(nullptr, nullptr);
  if (skinned_) {
    // Apart strands (/m) may branch from this one's last dot.
    if (lanes_) {
      lanes_->finishStrand(strands_.size());
      endStrand();
      return;
    }
    skin_.finishStrand(s_.multipleComposites);
    if (measuring_) noteTakeOver();
    if (skin_.holdsEnd()) {
      holding_ = true;
      return;
    }
  }
  endStrand();
  if (measuring_ && skinned_ && s_.multipleComposites && walkDots_ == 1 && !walkConnector_ &&
      walkDot_.radius > 0.0 && current_.triangles > 0) {
    rememberLone();
  }
}

void MeshWriter::rememberLone() {
  LoneSphere lone;
  lone.dot = walkDot_;
  lone.dotIndex = walkDotIndex_;
  if (needsBoxes_) lone.listed = strands_.size() - 1;
  lone.vertices = current_.vertices;
  lone.triangles = current_.triangles;
  if (lones_.size() < LONE_CAPACITY) {
    lones_.push_back(lone);
  } else {
    lones_[nextLone_] = lone;
    nextLone_ = (nextLone_ + 1) % LONE_CAPACITY;
  }
}

void MeshWriter::cutLoneSpheres(const DotPoint& first) {
  for (LoneSphere& lone : lones_) {
    double sine = 0.0;
    if (!skin_.loneCut(lone.dot, first, sine) || !(sine < lone.sine)) continue;
    if (lone.cut == SIZE_MAX) {
      if (loneCuts_.size() >= MAX_LONE_CUTS) continue;
      lone.cut = loneCuts_.size();
      loneCuts_.push_back({lone.dotIndex, first});
    } else {
      loneCuts_[lone.cut].by = first;
    }
    part_.clear();
    skin_.cutSphere(lone.dot, first, part_);
    const std::uint64_t vertices = part_.positions.size(), triangles = part_.ownTriangles.size();
    totalVertices_ = totalVertices_ - lone.vertices + vertices;
    totalTriangles_ = totalTriangles_ - lone.triangles + triangles;
    if (lone.listed != SIZE_MAX) {
      StrandMesh& strand = strands_[lone.listed];
      strand.vertices = vertices;
      strand.triangles = triangles;
      strand.box = StoredBox{};
      for (const Vec3& p : part_.positions) strand.box.take(p);
      boxesCut_ = true;
    }
    lone.vertices = vertices;
    lone.triangles = triangles;
    lone.sine = sine;
  }
  part_.clear();
}

void MeshWriter::closeModel(const Extents& /*modelBox*/) {
  if (holding_) releaseHeld(nullptr, nullptr);
  if (measuring_) return;
  if (lanes_) {
    lanes_->finish();
    lanes_.reset();
  }
  if (workers_) {
    workers_->finish();
    workers_.reset();
    skin_.handPlansTo(nullptr);
  }
  finishFile();
}

void MeshWriter::releaseHeld(const DotPoint* from, const DotPoint* to) {
  holding_ = false;
  skin_.releaseEnd(from, to);
  endStrand();
  if (!openWaits_) return;
  openWaits_ = false;
  ++strandNumber_;
  startStrand();
  if (!firstDotWaits_) return;
  firstDotWaits_ = false;
  strandStarted_ = true;
  if (waitingSibling_) skin_.setSibling(&waitingSiblingFrom_, &waitingSiblingTo_);
  giveDot(waitingDot_, waitingInside_ ? &waitingAround_ : nullptr,
          waitingCut_ ? &waitingCutBy_ : nullptr, waitingIndex_);
}

[[gnu::always_inline]] inline void MeshWriter::giveDot(const DotPoint& dot,
                                                       const DotPoint* around,
                                                       const DotPoint* cutBy,
                                                       std::uint64_t index) {
  if (firstIndexPending_) {
    strandFirstIndex_ = index;
    firstIndexPending_ = false;
  }
  skin_.dot(dot, around, cutBy);
  if (measuring_) noteTakeOver();
}

void MeshWriter::noteTakeOver() {
  if (const StrandSkin::TakeOver* made = skin_.takeOverMade()) {
    strandTookOver_ = true;
    strandTakeOver_ = *made;
  }
}

void MeshWriter::findSibling(const DotPoint& from, const DotPoint& to) {
  for (TakeOverSeen& seen : takeOvers_) {
    const DotPoint& at = seen.takeOver.cur;
    if (seen.siblingFound || at.x != from.x || at.y != from.y || at.z != from.z ||
        at.radius != from.radius) {
      continue;
    }
    seen.siblingFound = true;
    if (siblingCuts_.size() >= MAX_SIBLING_CUTS) return;
    skin_.takeOverPart(seen.takeOver, nullptr, nullptr, wholeZone_);
    skin_.takeOverPart(seen.takeOver, &from, &to, coveredZone_);
    if (coveredZone_.ownTriangles.size() >= wholeZone_.ownTriangles.size()) return;
    siblingCuts_.push_back({seen.dotIndex, from, to});
    const std::uint64_t lessVertices = wholeZone_.positions.size() - coveredZone_.positions.size();
    const std::uint64_t lessTriangles =
        wholeZone_.ownTriangles.size() - coveredZone_.ownTriangles.size();
    totalVertices_ -= lessVertices;
    totalTriangles_ -= lessTriangles;
    if (seen.listed != SIZE_MAX) {
      StrandMesh& strand = strands_[seen.listed];
      strand.vertices -= lessVertices;
      strand.triangles -= lessTriangles;
      strand.box = seen.restBox;
      for (const Vec3& p : coveredZone_.positions) strand.box.take(p);
      boxesCut_ = true;
    }
    return;
  }
}

void MeshWriter::addPart(bool sphere, const DotPoint& a, const DotPoint& b) {
  if (measuring_) {
    if (!fitsFloat(a) || !fitsFloat(b)) {
      tooLargeCoordinates_ = true;  // refused before the writing pass
      return;
    }
    if (!needsBoxes_) {
      const PartSize size = sphere ? tessellator_.sphereSize(a) : tessellator_.frustumSize(a, b);
      current_.vertices += size.vertices;
      current_.triangles += size.triangles;
      return;
    }
  }
  if (measuring_) {
    if (sphere) {
      framing_.takeInSphere(a);
    } else {
      const Vector3 axis{b.x - a.x, b.y - a.y, b.z - a.z};
      framing_.takeInCircle(a, axis);
      framing_.takeInCircle(b, axis);
    }
  }
  if (measuring_ && sphere) {
    // Its box from the two corners, which bound every vertex as stored.
    Vec3 low, high;
    if (!tessellator_.sphereCorners(a, low, high)) return;
    const PartSize size = tessellator_.sphereSize(a);
    current_.vertices += size.vertices;
    current_.triangles += size.triangles;
    current_.box.take(low);
    current_.box.take(high);
    return;
  }
  if (sphere) {
    tessellator_.sphere(a, part_);
  } else {
    tessellator_.frustum(a, b, part_);
  }
  if (part_.triangles.empty()) return;
  if (measuring_) {
    for (const Vec3& v : part_.positions) current_.box.take(v);
  } else {
    put(part_);
    writtenVertices_ += part_.positions.size();
  }
  current_.vertices += part_.positions.size();
  current_.triangles += part_.triangles.size();
}

void MeshWriter::take(const MeshPart& part) {
  if (measuring_) {
    for (std::size_t i = part.earlier.size(); i < part.positions.size(); ++i) {
      current_.box.take(part.positions[i]);
    }
    // A strand's parts after the zone it took over, its first part, which
    // noteTakeOver() notes once it is made.
    if (strandTookOver_) {
      for (std::size_t i = part.earlier.size(); i < part.positions.size(); ++i) {
        restBox_.take(part.positions[i]);
      }
    }
  } else {
    put(part);
    writtenVertices_ += part.newVertices();
  }
  current_.vertices += part.newVertices();
  current_.triangles += part.triangles.size();
}

void MeshWriter::count(const MeshPart& part, std::size_t triangles) {
  if (needsBoxes_) {
    for (std::size_t i = part.earlier.size(); i < part.positions.size(); ++i) {
      current_.box.take(part.positions[i]);
    }
    if (strandTookOver_) {  // see take()
      for (std::size_t i = part.earlier.size(); i < part.positions.size(); ++i) {
        restBox_.take(part.positions[i]);
      }
    }
  }
  current_.vertices += part.newVertices();
  current_.triangles += triangles;
}

void MeshWriter::count(std::size_t vertices, std::size_t triangles) {
  current_.vertices += vertices;
  current_.triangles += triangles;
}

void MeshWriter::writeDot(const DotPoint& dot) {
  if (!skinned_) {
    addPart(true, dot, dot);
    return;
  }
  if (measuring_) {
    if (!fitsFloat(dot)) {
      tooLargeCoordinates_ = true;  // refused before the writing pass
      return;
    }
    // With lanes, theirs take the spheres in.
    if (needsBoxes_ && !lanes_) framing_.takeInSphere(dot);
  }
  // Strands apart (/m) may branch from a dot of an earlier strand.
  const std::int64_t strand = strandNumber_ + (openWaits_ ? 1 : 0);
  DotPoint around;
  bool inside = false;
  const DotPoint* cutBy = nullptr;
  const SiblingCut* sibling = nullptr;
  if (s_.multipleComposites) {
    inside = !strandStarted_ && recentDots_.around(dot, strand, around);
    recentDots_.add(dot, strand);
    if (measuring_ && walkDots_ == 0) cutLoneSpheres(dot);
    if (!measuring_ && nextCut_ < loneCuts_.size() && loneCuts_[nextCut_].dotIndex == dotIndex_) {
      cutBy = &loneCuts_[nextCut_++].by;
    }
    if (!measuring_ && nextSibling_ < siblingCuts_.size() &&
        siblingCuts_[nextSibling_].dotIndex == dotIndex_) {
      sibling = &siblingCuts_[nextSibling_++];
    }
    // The walk's strand and dots, which only strands apart look back on.
    ++walkDots_;
    walkDot_ = dot;
    walkDotIndex_ = dotIndex_++;
  }
  const std::uint64_t index = walkDotIndex_;
  strandStarted_ = true;
  if (holding_) {
    if (openWaits_ && !firstDotWaits_) {
      // The first dot of the next strand: it waits for its connector.
      firstDotWaits_ = true;
      waitingDot_ = dot;
      waitingInside_ = inside;
      if (inside) waitingAround_ = around;
      waitingCut_ = cutBy != nullptr;
      if (cutBy) waitingCutBy_ = *cutBy;
      waitingSibling_ = sibling != nullptr;
      if (sibling) {
        waitingSiblingFrom_ = sibling->from;
        waitingSiblingTo_ = sibling->to;
      }
      waitingIndex_ = index;
      return;
    }
    releaseHeld(nullptr, nullptr);
  }
  if (lanes_) {
    lanes_->dot(dot);
    return;
  }
  if (sibling) skin_.setSibling(&sibling->from, &sibling->to);
  giveDot(dot, inside ? &around : nullptr, cutBy, index);
}

void MeshWriter::addConnector(const Segment& segment, const DotPoint& base,
                              const DotPoint& apex) {
  if (!skinned_) {
    addPart(false, base, apex);
    return;
  }
  if (measuring_) {
    if (!fitsFloat(base) || !fitsFloat(apex)) {
      tooLargeCoordinates_ = true;
      return;
    }
    if (needsBoxes_ && !lanes_) {
      // The camera frames the solid, which the skin bounds.
      const Vector3 axis{apex.x - base.x, apex.y - base.y, apex.z - base.z};
      framing_.takeInCircle(base, axis);
      framing_.takeInCircle(apex, axis);
    }
  }
  const bool first = walkDots_ == 1 && !walkConnector_;
  walkConnector_ = true;
  if (holding_) releaseHeld(&segment.from, &segment.to);
  // The strand that took this dot over may be the one just released.
  if (measuring_ && s_.multipleComposites && first) findSibling(segment.from, segment.to);
  if (lanes_) {
    lanes_->join(segment.from, segment.to, base, apex);
    return;
  }
  skin_.join(segment.from, segment.to, base, apex);
}

void MeshWriter::writeCylinder(const Segment& segment) {
  // As in the POV-Ray forms, the cylinder keeps the first dot's radius.
  ConeEnds ends = cylinderEnds(segment);
  ends.apex.radius = ends.base.radius;
  addConnector(segment, ends.base, ends.apex);
}

void MeshWriter::writeTaper(const Segment& segment, const Taper& taper) {
  if (lanes_) {
    walkConnector_ = true;  // as addConnector notes it
    // The lane makes the segment and the taper again from the two dots:
    // they are the walk's own (prepareSegment, computeTaper).
    assert(sameSegment(segment, prepareSegment(segment.from, segment.to)) &&
           sameTaper(taper, computeTaper(segment.from.radius, segment.to.radius, segment.length)));
    lanes_->taper(segment);
    return;
  }
  if (skinned_ && !measuring_ && StrandSkin::hasCone(segment.from, segment.to)) {
    // The skin follows the tangent cone itself: the end circles, which
    // only the closed part and the measuring pass's checks use, are not
    // made (they were about a tenth of a .ply's writing at /r 6, perf).
    // It still goes through addConnector, which may release a held end.
    addConnector(segment, segment.from, segment.to);
    return;
  }
  const ConeEnds ends = taperEnds(taper, segment);
  addConnector(segment, ends.base, ends.apex);
}

}  // namespace huva
