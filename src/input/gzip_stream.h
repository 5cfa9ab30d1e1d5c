#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace huva {

// The two bytes every gzip stream starts with.
inline constexpr unsigned char GZIP_MAGIC[2] = {0x1f, 0x8b};

// A gzip-compressed file read through zlib, from the start of a descriptor
// of a file that can be read twice. Each rewind reads the compressed file
// again from its first byte. Built without zlib, nothing can be opened.
class GzipStream {
 public:
  // Whether this build reads gzip (it was built with zlib).
  static bool available();

  // Reads the gzip stream of `fd`, which stays the caller's; nullptr when
  // zlib is not built in or the stream cannot be set up.
  static std::unique_ptr<GzipStream> open(int fd);

  virtual ~GzipStream() = default;

  // Up to `size` decompressed bytes into `into`: their number, 0 at the end,
  // -1 on a fault of the file or of its reading (`failure` then says which).
  virtual long read(char* into, std::size_t size) = 0;
  // Back to the first byte; false if that fails.
  virtual bool rewind() = 0;
  // What went wrong, as zlib or the system says it.
  virtual std::string failure() const = 0;
};

}  // namespace huva
