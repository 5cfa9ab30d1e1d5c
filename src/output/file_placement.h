#pragma once

#include <cstddef>
#include <cstdint>

namespace huva {

// A regular file that this run made and nobody else writes, whose bytes
// several threads put in at offsets of their own at once: through a shared
// mapping of the file's window (the page faults of several threads run in
// parallel), or with pwrite (the kernel's copy, one thread at a time: the
// file's inode lock makes buffered writes of several threads take turns).
// The file's length is kept ahead of the bytes placed, so that every window
// mapped lies within it, and is cut to the bytes' end at last.
//
// Each thread that maps does so in a slot of address space of its own, one
// page table's reach apart from the others: the page faults of different
// threads then take no lock of the same page table.
//
// A full disk or a quota met while a mapped page is first written shows as
// SIGBUS on the thread that writes it. A placement catches it on its own
// thread only and fails as a write would: the process-wide handler passes
// every other SIGBUS on as if it were not there.
class FilePlacement {
 public:
  // Bytes a placement maps at once: its window's pages count as resident
  // memory until the slot maps its next window (or the placement ends), so
  // that memory stays within about this much a slot.
  static constexpr std::size_t WINDOW = 512 * 1024;
  // The address space of a slot: what one page table maps.
  static constexpr std::size_t SLOT = 2 * 1024 * 1024;
  // How far the length runs ahead of the bytes: one ftruncate for this many
  // bytes of output.
  static constexpr std::uint64_t AHEAD = 32 * 1024 * 1024;

  // Whether `fd` can be written so: an empty regular file whose length can
  // be set and which can be mapped for writing. Changes nothing.
  static bool works(int fd);

  // Placing into `fd` (for which works() was true) through `slots` slots,
  // each used by one thread at a time. ready() is false when their address
  // space cannot be had.
  FilePlacement(int fd, int slots);
  ~FilePlacement();
  FilePlacement(const FilePlacement&) = delete;
  FilePlacement& operator=(const FilePlacement&) = delete;
  bool ready() const { return slots_ != nullptr; }

  // Makes the file at least `end` bytes long, with room ahead; false when
  // the file cannot be made so long (a size limit: EFBIG).
  bool reach(std::uint64_t end);
  // Drops every slot's window (its pages stay in the file): for when no
  // thread places.
  void unmapWindows();
  // Cuts the file to `end` bytes.
  bool cut(std::uint64_t end);
  // Moves the descriptor's offset to `end`, where nothing was written at
  // it: a write at the descriptor then goes on after the bytes placed.
  bool seekTo(std::uint64_t end) const;
  std::uint64_t length() const { return length_; }

  // Puts `count` bytes at offset `at`, which lies within the length reached:
  // through windows mapped in slot `slot` (`place`), or with pwrite
  // (`write`); false where the file takes them not (no room, a quota, an
  // I/O error).
  bool place(int slot, std::uint64_t at, const char* bytes, std::size_t count) const;
  bool write(std::uint64_t at, const char* bytes, std::size_t count) const;

 private:
  const int fd_;
  std::uint64_t length_ = 0;
  // The slots' address space (SLOT-aligned), and all that was reserved
  // for it.
  char* slots_ = nullptr;
  int slotCount_ = 0;
  void* reserved_ = nullptr;
  std::size_t reservedSize_ = 0;
};

}  // namespace huva
