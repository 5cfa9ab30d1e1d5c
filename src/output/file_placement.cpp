#include "output/file_placement.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output/write_all.h"

namespace huva {
namespace {

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// The copy a thread makes into a mapped window, while it runs: where to
// jump back to when one of the window's pages cannot be had.
struct BusGuard {
  sigjmp_buf* jump = nullptr;
  const char* from = nullptr;
  const char* to = nullptr;
};
thread_local BusGuard busGuard;

struct sigaction busBefore;
std::once_flag busHandlerMade;

// A SIGBUS raised by the kernel for an address of the window a guarded copy
// of this thread writes ends that copy. Any other is what it would have
// been without this handler: the disposition from before is put back, and
// a signal someone sent is raised again for it (blocked here, it comes when
// the handler returns), while a fault happens again when the access is
// made again. Only async-signal-safe calls.
extern "C" void onBusError(int sig, siginfo_t* info, void*) {
  const BusGuard& guard = busGuard;
  const char* address = static_cast<const char*>(info->si_addr);
  if (guard.jump != nullptr && info->si_code > 0 && address >= guard.from &&
      address < guard.to) {
    siglongjmp(*guard.jump, 1);
  }
  ::sigaction(SIGBUS, &busBefore, nullptr);
  if (info->si_code <= 0) ::raise(sig);
}

void makeBusHandler() {
  std::call_once(busHandlerMade, [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &busBefore);
  });
}

// Copies into a mapped window; false when a page of it raised SIGBUS.
bool copyGuarded(char* to, const char* from, std::size_t count, const char* windowFrom,
                 const char* windowTo) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    busGuard.jump = nullptr;
    return false;
  }
  busGuard.from = windowFrom;
  busGuard.to = windowTo;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  busGuard.jump = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, count);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  busGuard.jump = nullptr;
  return true;
}

bool truncateTo(int fd, std::uint64_t length) {
  int result;
  do {
    result = ::ftruncate(fd, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

bool FilePlacement::works(int fd) {
  struct stat status {};
  // Empty, so nothing was written at its offset (no seek asked: the file
  // is the run's own).
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != 0) return false;
  void* window = ::mmap(nullptr, pageSize(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (window == MAP_FAILED) return false;
  ::munmap(window, pageSize());
  // Its length can be set, and set back.
  if (!truncateTo(fd, pageSize())) return false;
  if (!truncateTo(fd, 0)) return false;
  makeBusHandler();
  return true;
}

FilePlacement::FilePlacement(int fd, int slots) : fd_(fd) {
  // Reserved only, never touched: no memory, and a mapping of the file
  // takes a slot's place.
  reservedSize_ = static_cast<std::size_t>(slots) * SLOT + SLOT;
  reserved_ = ::mmap(nullptr, reservedSize_, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved_ == MAP_FAILED) {
    reserved_ = nullptr;
    return;
  }
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(reserved_);
  slots_ = reinterpret_cast<char*>((start + SLOT - 1) / SLOT * SLOT);
  slotCount_ = slots;
}

void FilePlacement::unmapWindows() {
  if (slots_ == nullptr) return;
  ::mmap(slots_, static_cast<std::size_t>(slotCount_) * SLOT, PROT_NONE,
         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

FilePlacement::~FilePlacement() {
  if (reserved_ != nullptr) ::munmap(reserved_, reservedSize_);
}

bool FilePlacement::reach(std::uint64_t end) {
  if (end <= length_) return true;
  // Room ahead where the file may have it; a size limit may allow the
  // bytes but not the room.
  if (truncateTo(fd_, end + AHEAD)) {
    length_ = end + AHEAD;
    return true;
  }
  if (!truncateTo(fd_, end)) return false;
  length_ = end;
  return true;
}

bool FilePlacement::cut(std::uint64_t end) {
  if (length_ != end && !truncateTo(fd_, end)) return false;
  length_ = end;
  return true;
}

bool FilePlacement::seekTo(std::uint64_t end) const {
  return end == 0 || ::lseek(fd_, static_cast<off_t>(end), SEEK_SET) == static_cast<off_t>(end);
}

bool FilePlacement::place(int slot, std::uint64_t at, const char* bytes,
                          std::size_t count) const {
  const std::size_t page = pageSize();
  char* const window = slots_ + static_cast<std::size_t>(slot) * SLOT;
  // A worker runs with every signal blocked; a SIGBUS of its own fault
  // must reach the handler, or the kernel ends the process with it.
  sigset_t bus;
  sigset_t before;
  sigemptyset(&bus);
  sigaddset(&bus, SIGBUS);
  pthread_sigmask(SIG_UNBLOCK, &bus, &before);
  bool placed = true;
  // Window by window, each mapped over the one before it in the slot (whose
  // pages stay in the file), so that no more than a window of it is
  // resident at once.
  while (count > 0) {
    const std::uint64_t first = at / page * page;
    const std::size_t lead = static_cast<std::size_t>(at - first);
    const std::size_t step = std::min(WINDOW - lead, count);
    const std::size_t span = (lead + step + page - 1) / page * page;
    if (::mmap(window, span, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_,
               static_cast<off_t>(first)) == MAP_FAILED) {
      // The slot's place is kept with nothing in it; the bytes go by write.
      ::mmap(window, SLOT, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1,
             0);
      placed = write(at, bytes, count);
      break;
    }
    const bool copied = copyGuarded(window + lead, bytes, step, window, window + span);
    // The pages leave the slot now, under no lock that the mapping of the
    // next window (which takes the whole address space's) would hold while
    // the other threads' processors drop them.
    ::madvise(window, span, MADV_DONTNEED);
    if (!copied) {
      placed = false;
      break;
    }
    at += step;
    bytes += step;
    count -= step;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return placed;
}

bool FilePlacement::write(std::uint64_t at, const char* bytes, std::size_t count) const {
  return writeAllAt(fd_, bytes, count, at);
}

}  // namespace huva
