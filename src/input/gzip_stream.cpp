// The gzip reader of a build with zlib.
#include "input/gzip_stream.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace huva {
namespace {

// zlib's own buffer: large enough that reading the compressed file costs a
// system call every 256 KiB.
constexpr unsigned ZLIB_BUFFER = 1u << 18;

// zlib's message without the "<fd:N>: " it puts first.
std::string withoutPath(const char* message) {
  std::string text = message != nullptr ? message : "";
  std::size_t colon = text.find(": ");
  if (text.starts_with("<fd:") && colon != std::string::npos) text.erase(0, colon + 2);
  return text;
}

// A gzFile on its own duplicate of `fd`, from the file's first byte.
gzFile openAtStart(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  // zlib closes the descriptor it reads: it gets a duplicate of its own.
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  gzFile file = gzdopen(own, "rb");
  if (file == nullptr) {
    ::close(own);
    return nullptr;
  }
  gzbuffer(file, ZLIB_BUFFER);
  return file;
}

class ZlibStream final : public GzipStream {
 public:
  ZlibStream(int fd, gzFile file) : fd_(fd), file_(file) {}
  ~ZlibStream() override {
    if (file_ != nullptr) gzclose_r(file_);
  }

  long read(char* into, std::size_t size) override {
    if (file_ == nullptr) return -1;
    unsigned wanted = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    for (;;) {
      errno = 0;
      int n = gzread(file_, into, wanted);
      if (n > 0) return n;
      int code = Z_OK;
      const char* message = gzerror(file_, &code);
      // A stream cut short ends as if it were whole, zlib's error aside.
      if (n == 0 && code == Z_OK) return 0;
      if (code == Z_ERRNO && errno == EINTR) {
        gzclearerr(file_);
        continue;
      }
      failure_ = code == Z_ERRNO ? std::strerror(errno) : withoutPath(message);
      return -1;
    }
  }

  // zlib rewinds a stream only while it holds no fault: after one, the
  // file is opened again from its start.
  bool rewind() override {
    if (file_ != nullptr && gzrewind(file_) == 0) return true;
    if (file_ != nullptr) gzclose_r(file_);
    errno = 0;
    file_ = openAtStart(fd_);
    if (file_ != nullptr) return true;
    failure_ = std::strerror(errno != 0 ? errno : ENOMEM);
    return false;
  }

  std::string failure() const override { return failure_; }

 private:
  int fd_;  // the caller's
  gzFile file_;
  std::string failure_;
};

}  // namespace

bool GzipStream::available() { return true; }

std::unique_ptr<GzipStream> GzipStream::open(int fd) {
  gzFile file = openAtStart(fd);
  if (file == nullptr) return nullptr;
  return std::make_unique<ZlibStream>(fd, file);
}

}  // namespace huva
