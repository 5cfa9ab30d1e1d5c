// Faults for the whole-program tests, put in front of the C library with
// LD_PRELOAD and driven by the environment. The calls of lseek are counted
// from 1 (the program rewinds its input with lseek between passes); from the
// call numbered HUVA_SHIM_AT on (HUVA_SHIM_AT=0: from the first read of a
// file, descriptor 3 and up, before the input was ever rewound):
//   HUVA_SHIM_RUN=command     runs the command with sh in that very call,
//                             before the seek or the read (the input changed
//                             as it is rewound, or before it is read);
//   HUVA_SHIM_FAULT=read      every read of a file fails with EIO, but the
//                             first HUVA_SHIM_SPARE reads (none if unset);
//   HUVA_SHIM_FAULT=read-end  a read that would find the end of a file fails
//                             with EIO instead;
//   HUVA_SHIM_FAULT=malloc    every malloc fails (only in the variant built
//                             with HUVA_SHIM_MALLOC).
// Whatever the count:
//   HUVA_SHIM_MKOSTEMP=ENAME  every mkostemp fails with that errno (EMFILE,
//                             ENOSPC, EDQUOT, EACCES, EPERM, EROFS).
//   HUVA_SHIM_THREADS=N       the first N threads start, every later
//                             pthread_create fails with EAGAIN.
//   HUVA_SHIM_FTRUNCATE=ENAME every ftruncate fails with that errno (EPERM,
//                             EINVAL): a file system that sets no length.
//   HUVA_SHIM_MMAP=ENAME      every shared mapping of a file fails with that
//                             errno (ENODEV, EACCES): one that maps none.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long lseekCalls = 0;
bool faulting = false;
long readsSpared = 0;

long numberIn(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::atol(value) : 0;
}

long threshold() { return numberIn("HUVA_SHIM_AT"); }

bool faultIs(const char* name) {
  const char* fault = std::getenv("HUVA_SHIM_FAULT");
  return faulting && fault && std::strcmp(fault, name) == 0;
}

void startFaulting() {
  faulting = true;
  if (const char* command = std::getenv("HUVA_SHIM_RUN")) {
    // The command's own processes run without the shim.
    ::unsetenv("LD_PRELOAD");
    if (std::system(command) != 0) std::abort();
  }
}

off_t countedSeek(int fd, off_t offset, int whence) {
  if (++lseekCalls == threshold()) startFaulting();
  return static_cast<off_t>(::syscall(SYS_lseek, fd, offset, whence));
}

int errnoNamed(const char* name) {
  static const struct {
    const char* name;
    int value;
  } NAMES[] = {{"EMFILE", EMFILE}, {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT},
               {"EACCES", EACCES}, {"EPERM", EPERM},   {"EROFS", EROFS},
               {"EINVAL", EINVAL}, {"ENODEV", ENODEV}};
  for (const auto& known : NAMES) {
    if (std::strcmp(known.name, name) == 0) return known.value;
  }
  std::abort();
}

using Mkostemp = int (*)(char*, int);

int faultyMkostemp(const char* symbol, char* pattern, int flags) {
  if (const char* fault = std::getenv("HUVA_SHIM_MKOSTEMP")) {
    errno = errnoNamed(fault);
    return -1;
  }
  auto real = reinterpret_cast<Mkostemp>(::dlsym(RTLD_NEXT, symbol));
  return real(pattern, flags);
}

std::atomic<long> threadsStarted{0};

using PthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  if (const char* limit = std::getenv("HUVA_SHIM_THREADS")) {
    if (threadsStarted.fetch_add(1) >= std::atol(limit)) return EAGAIN;
  }
  static const auto real = reinterpret_cast<PthreadCreate>(::dlsym(RTLD_NEXT, "pthread_create"));
  return real(thread, attributes, start, argument);
}

int ftruncate(int fd, off_t length) {
  if (const char* fault = std::getenv("HUVA_SHIM_FTRUNCATE")) {
    errno = errnoNamed(fault);
    return -1;
  }
  return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}
int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  if (const char* fault = std::getenv("HUVA_SHIM_MMAP")) {
    if (fd >= 0 && (flags & MAP_SHARED) != 0) {
      errno = errnoNamed(fault);
      return MAP_FAILED;
    }
  }
  return reinterpret_cast<void*>(
      ::syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}
void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  return mmap(address, length, protection, flags, fd, offset);
}

int mkostemp(char* pattern, int flags) { return faultyMkostemp("mkostemp", pattern, flags); }
int mkostemp64(char* pattern, int flags) { return faultyMkostemp("mkostemp64", pattern, flags); }

off_t lseek(int fd, off_t offset, int whence) { return countedSeek(fd, offset, whence); }
off_t lseek64(int fd, off_t offset, int whence) { return countedSeek(fd, offset, whence); }

ssize_t read(int fd, void* buffer, size_t count) {
  if (fd >= 3 && !faulting && lseekCalls == 0 && std::getenv("HUVA_SHIM_AT") != nullptr &&
      threshold() == 0) {
    startFaulting();
  }
  if (fd >= 3 && faultIs("read") && readsSpared++ >= numberIn("HUVA_SHIM_SPARE")) {
    errno = EIO;
    return -1;
  }
  ssize_t n = static_cast<ssize_t>(::syscall(SYS_read, fd, buffer, count));
  if (n == 0 && fd >= 3 && count > 0 && faultIs("read-end")) {
    errno = EIO;
    return -1;
  }
  return n;
}

#ifdef HUVA_SHIM_MALLOC
void* __libc_malloc(size_t size);

void* malloc(size_t size) {
  if (faultIs("malloc")) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
#endif

}  // extern "C"
