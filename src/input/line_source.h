#pragma once

#include <cstddef>
#include <string_view>

namespace huva {

enum class ReadStatus { OK, END, ERROR };

// (input/line_digest.h; not included here, since this header is also built
// under the C++17 of the mmCIF reader.)
struct LineDigest;

// Where the passes over a dot file read it from: the file itself, or text
// held in memory (a converted input, a test). Every pass starts at the first
// byte after `rewind`.
class LineSource {
 public:
  virtual ~LineSource() = default;

  // Reads one line as C's fgets reads it with a limit: at most limit - 1
  // bytes, up to and including a line feed. On OK, `text` is the line's text,
  // which ends at its first NUL byte; it stays valid until the next call.
  // END when no byte is left; ERROR on a read error.
  virtual ReadStatus readLine(std::size_t limit, std::string_view& text) = 0;

  // Hands out the rest of the current block and the following ones; END when
  // the source is exhausted, ERROR on a read error.
  virtual ReadStatus readBlock(std::string_view& block) = 0;

  // Back to the first byte; false if that fails.
  virtual bool rewind() = 0;

  // Whether the source can read its next bytes straight into a caller's
  // memory (`readInto`), which spares a reader that keeps blocks of its own
  // the copy out of the source's block.
  virtual bool readsInto() const { return false; }
  // Reads at most `room` of the next bytes into `at`, `got` of them; END
  // when no byte is left, ERROR on a read error.
  virtual ReadStatus readInto(char* /*at*/, std::size_t /*room*/, std::size_t& /*got*/) {
    return ReadStatus::ERROR;
  }
  // A reader that took a pass's bytes through `readInto` and cut them into
  // lines itself tells here, at their end, the lines it cut (`read`, as
  // readLine would have handed them out); END, or ERROR when the source
  // refuses them as readLine's END would have been refused.
  virtual ReadStatus endOfLines(const LineDigest& /*read*/) { return ReadStatus::END; }
};

}  // namespace huva
