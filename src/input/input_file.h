#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "input/line_source.h"

namespace huva {

// The dot file, read in large blocks and rewound between passes.
// Lines are read as C's fgets reads them with a limit: at most limit - 1
// bytes, up to and including a line feed.
class InputFile final : public LineSource {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `name` for reading; false if it cannot be opened.
  bool open(const std::string& name);
  int descriptor() const { return fd_; }

  // Reads one line. On OK, `text` is the line's text, which ends at its first
  // NUL byte (a line feed that is read stays in it); it stays valid until the
  // next call. END when no byte is left; ERROR on a read error.
  ReadStatus readLine(std::size_t limit, std::string_view& text) override;

  // Hands out the rest of the current block and the following ones; END when
  // the file is exhausted, ERROR on a read error.
  ReadStatus readBlock(std::string_view& block) override;

  // Back to the first byte; false if that fails.
  bool rewind() override;
  void close();

 private:
  ReadStatus refill();

  int fd_ = -1;
  std::vector<char> block_ = std::vector<char>(1 << 16);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::string longLine_;
};

}  // namespace huva
