#include "scene/writer_thread.h"

#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "output/worker_thread.h"

namespace huva {
namespace {

// One call of the walk, with what it was handed.
struct WriterCall {
  enum class Kind { PREAMBLE, OPEN_MODEL, OPEN_STRAND, CLOSE_STRAND, CLOSE_MODEL, DOT, CYLINDER, TAPER };
  Kind kind = Kind::PREAMBLE;
  bool separated = false;
  DotPoint dot;
  Segment segment;
  Taper taper;
  Extents box;
  ModelOutline outline;
};

class WriterThread final : public SceneWriter {
 public:
  // Calls in a batch, and batches in flight: about 1.5 MiB in all, and a
  // batch of a thousand dots is some tenths of a millisecond of the walk.
  static constexpr std::size_t BATCH_CALLS = 1024;
  static constexpr std::size_t BATCHES = 4;

  // Takes `inner` over, or leaves it with the caller and throws
  // std::system_error when no thread can be started.
  explicit WriterThread(std::unique_ptr<SceneWriter>& inner) : inner_(std::move(inner)) {
    // A batch takes its calls' room when it is first filled: a writer that
    // takes the calls on the walk's thread itself (handsCallsOn) fills
    // only the first.
    batches_.resize(BATCHES);
    for (Batch& batch : batches_) free_.push_back(&batch);
    filling_ = takeFree();
    try {
      worker_ = startWorker([this] { work(); });
    } catch (const std::system_error&) {
      inner = std::move(inner_);
      throw;
    }
  }

  ~WriterThread() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;  // what is still queued is dropped: the run failed
    }
    workToDo_.notify_all();
    worker_.join();
  }

  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;

  void writeEmptyModel() override {
    settle();
    inner_->writeEmptyModel();
  }
  void writePreamble() override {
    if (direct_) return inner_->writePreamble();
    next(WriterCall::Kind::PREAMBLE);
  }
  void openModel(const ModelOutline& outline) override {
    if (direct_) return inner_->openModel(outline);
    next(WriterCall::Kind::OPEN_MODEL).outline = outline;
  }
  void openStrand(bool separated) override {
    if (direct_) return inner_->openStrand(separated);
    next(WriterCall::Kind::OPEN_STRAND).separated = separated;
  }
  void closeStrand(const Extents& strandBox) override {
    if (direct_) return inner_->closeStrand(strandBox);
    next(WriterCall::Kind::CLOSE_STRAND).box = strandBox;
  }
  void closeModel(const Extents& modelBox) override {
    if (direct_) return inner_->closeModel(modelBox);
    next(WriterCall::Kind::CLOSE_MODEL).box = modelBox;
    settle();
  }
  bool wantsMeasuringPass() const override { return inner_->wantsMeasuringPass(); }
  void beginPass(bool measuring) override {
    // What the measuring pass found decides what the writing pass may do.
    settle();
    direct_ = false;
    inner_->beginPass(measuring);
    direct_ = inner_->handsCallsOn();
  }
  void writeDot(const DotPoint& dot) override {
    if (direct_) return inner_->writeDot(dot);
    next(WriterCall::Kind::DOT).dot = dot;
  }
  void writeCylinder(const Segment& segment) override {
    if (direct_) return inner_->writeCylinder(segment);
    next(WriterCall::Kind::CYLINDER).segment = segment;
  }
  void writeTaper(const Segment& segment, const Taper& taper) override {
    if (direct_) return inner_->writeTaper(segment, taper);
    WriterCall& call = next(WriterCall::Kind::TAPER);
    call.segment = segment;
    call.taper = taper;
  }

 private:
  struct Batch {
    std::vector<WriterCall> calls;
    std::size_t used = 0;
  };

  WriterCall& next(WriterCall::Kind kind) {
    if (filling_->used == BATCH_CALLS) handOn();
    WriterCall& call = filling_->calls[filling_->used++];
    call.kind = kind;
    return call;
  }

  Batch* takeFree() {
    // Called with the mutex held, or before the thread starts.
    Batch* batch = free_.back();
    free_.pop_back();
    if (batch->calls.empty()) batch->calls.resize(BATCH_CALLS);
    batch->used = 0;
    return batch;
  }

  // The filled batch goes to the writer's thread; a free one takes its place.
  void handOn() {
    std::unique_lock<std::mutex> lock(mutex_);
    queued_.push_back(filling_);
    workToDo_.notify_one();
    batchFreed_.wait(lock, [this] { return !free_.empty(); });
    filling_ = takeFree();
  }

  // Every call made so far is made; a failure on the writer's thread is
  // thrown here.
  void settle() {
    if (filling_->used > 0) handOn();
    std::unique_lock<std::mutex> lock(mutex_);
    batchFreed_.wait(lock, [this] { return queued_.empty() && !busy_; });
    if (failure_) {
      std::exception_ptr failure = failure_;
      failure_ = nullptr;
      failed_ = true;
      std::rethrow_exception(failure);
    }
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workToDo_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
      if (stopping_) return;
      Batch* batch = queued_.front();
      queued_.pop_front();
      busy_ = true;
      const bool skip = failure_ != nullptr || failed_;
      lock.unlock();
      if (!skip) {
        try {
          for (std::size_t i = 0; i < batch->used; ++i) {
            // The calls were written on the walk's core: asked for ahead,
            // they are here when their turn comes.
            if (i + 2 < batch->used) __builtin_prefetch(&batch->calls[i + 2]);
            replay(batch->calls[i]);
          }
        } catch (...) {
          lock.lock();
          failure_ = std::current_exception();
          lock.unlock();
        }
      }
      lock.lock();
      busy_ = false;
      free_.push_back(batch);
      batchFreed_.notify_all();
    }
  }

  void replay(const WriterCall& call) {
    switch (call.kind) {
      case WriterCall::Kind::PREAMBLE:
        inner_->writePreamble();
        break;
      case WriterCall::Kind::OPEN_MODEL:
        inner_->openModel(call.outline);
        break;
      case WriterCall::Kind::OPEN_STRAND:
        inner_->openStrand(call.separated);
        break;
      case WriterCall::Kind::CLOSE_STRAND:
        inner_->closeStrand(call.box);
        break;
      case WriterCall::Kind::CLOSE_MODEL:
        inner_->closeModel(call.box);
        break;
      case WriterCall::Kind::DOT:
        inner_->writeDot(call.dot);
        break;
      case WriterCall::Kind::CYLINDER:
        inner_->writeCylinder(call.segment);
        break;
      case WriterCall::Kind::TAPER:
        inner_->writeTaper(call.segment, call.taper);
        break;
    }
  }

  std::unique_ptr<SceneWriter> inner_;
  std::vector<Batch> batches_;
  Batch* filling_ = nullptr;  // the walk's thread only
  // The inner writer hands its calls on itself (handsCallsOn): this pass's
  // calls are made on the walk's thread, with nothing queued.
  bool direct_ = false;

  std::mutex mutex_;
  std::condition_variable workToDo_;    // a batch queued, or stopping
  std::condition_variable batchFreed_;  // a batch free, or the thread idle
  std::vector<Batch*> free_;
  std::deque<Batch*> queued_;  // in the order of the calls
  bool busy_ = false;          // the writer's thread is making a batch's calls
  bool stopping_ = false;
  std::exception_ptr failure_;  // not yet thrown on the walk's thread
  bool failed_ = false;         // thrown: every later call is dropped
  std::thread worker_;
};

}  // namespace

std::unique_ptr<SceneWriter> onOwnThread(std::unique_ptr<SceneWriter> writer,
                                         const OutputStream& out) {
  if (!out.threaded()) return writer;
  try {
    return std::make_unique<WriterThread>(writer);
  } catch (const std::system_error&) {
    return writer;  // no thread to be had: the writer runs on the walk's
  }
}

}  // namespace huva
