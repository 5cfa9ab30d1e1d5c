#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace huva {

// Writes buffers to a descriptor on a thread of its own, in the order they
// are handed on, so that the kernel's copy of a stream that holds no
// numbers (the console's running lines) leaves the thread that fills it.
// A fixed number of buffers exists, into which the caller's bytes are
// copied: its own buffer stays in its core's cache (a buffer that came back
// from the writing thread made each of the caller's stores there wait), and
// nothing is allocated once running. The first failed write is remembered and
// every later buffer dropped, as a stream on its own thread does.
class DescriptorWriter {
 public:
  // Buffers of `capacity` bytes, `spare` of them besides the caller's own.
  // Throws std::system_error when no thread can be started.
  DescriptorWriter(int fd, std::size_t capacity, std::size_t spare = 3);
  // Writes what was handed on, then ends the thread.
  ~DescriptorWriter();
  DescriptorWriter(const DescriptorWriter&) = delete;
  DescriptorWriter& operator=(const DescriptorWriter&) = delete;

  // Hands on a copy of the `count` bytes at `bytes`, to be written after
  // those before, waiting while every spare buffer is still queued.
  void write(const char* bytes, std::size_t count);
  // Waits until every byte handed on is written; false once a write failed.
  bool settle();

 private:
  struct Queued {
    std::vector<char> bytes;
    std::size_t used = 0;
  };
  void run();

  const int fd_;
  std::mutex mutex_;
  std::condition_variable queued_;   // a buffer queued, or stopping
  std::condition_variable written_;  // a buffer written and freed
  std::vector<Queued> queue_;        // a ring of the buffers handed on
  std::size_t head_ = 0;             // the next to write
  std::size_t count_ = 0;            // how many are queued
  std::vector<std::vector<char>> free_;
  bool failed_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace huva
