#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/gzip_stream.h"
#include "input/line_source.h"

namespace huva {

// The input file, read in large blocks and rewound between passes.
// Lines are read as C's fgets reads them with a limit: at most limit - 1
// bytes, up to and including a line feed.
class InputFile final : public LineSource {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `name` for reading; false if it cannot be opened (`failure` says
  // why).
  bool open(const std::string& name);
  int descriptor() const { return fd_; }
  // The name it was opened by.
  const std::string& name() const { return name_; }

  enum class Preparation { READY, READ_FAILED, GZIP_WITHOUT_ZLIB };
  // Makes the opened input one that every pass reads from its first byte:
  // an input that cannot be read twice (a pipe, a FIFO, a terminal, a
  // socket) is first copied, once, into an unlinked temporary file, which
  // then stands in for it; an input that starts with gzip's magic bytes is
  // then read through zlib, each pass reading the compressed file again.
  // READ_FAILED when the copy fails (`failure` says why).
  Preparation prepare();
  bool compressed() const { return gzip_ != nullptr; }

  // Reads one line. On OK, `text` is the line's text, which ends at its first
  // NUL byte (a line feed that is read stays in it); it stays valid until the
  // next call. END when no byte is left; ERROR on a read error.
  ReadStatus readLine(std::size_t limit, std::string_view& text) override;

  // Hands out the rest of the current block and the following ones; END when
  // the file is exhausted, ERROR on a read error.
  ReadStatus readBlock(std::string_view& block) override;

  bool readsInto() const override { return true; }
  ReadStatus readInto(char* at, std::size_t room, std::size_t& got) override;

  // Back to the first byte; false if that fails.
  bool rewind() override;
  void close();

  // What the file system tells of the open file: which file it is, its size
  // and the time it was last written. A file written between two passes
  // shows so before it is read again.
  struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t writtenSeconds = 0;
    std::int64_t writtenNanoseconds = 0;
    bool operator==(const Stamp&) const = default;
  };
  // Empty when the system cannot tell.
  std::optional<Stamp> stamp() const;

  // The system's (or zlib's) reason for the last failure to open, copy or
  // read the input; empty when none failed.
  const std::string& failure() const { return failure_; }

 private:
  ReadStatus refill();
  bool spool();

  int fd_ = -1;
  std::unique_ptr<GzipStream> gzip_;
  std::vector<char> block_ = std::vector<char>(1 << 16);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::string longLine_;
  std::string failure_;
  std::string name_;
};

}  // namespace huva
