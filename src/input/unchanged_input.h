#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/line_digest.h"
#include "input/line_source.h"

namespace huva {

// A line source whose passes must all read the same lines. The reference is
// the digest of the lines the validation read (`expect`) or, without one, the
// first pass that reads lines to the end: every later pass read by lines must
// hand out the same number of lines with the same texts, in the same order,
// or its end is reported as ERROR and `changed` turns true. Each line costs a
// few multiplications, not a copy.
class UnchangedInput final : public LineSource {
 public:
  explicit UnchangedInput(LineSource& source) : source_(source) {}

  ReadStatus readLine(std::size_t limit, std::string_view& text) override;
  ReadStatus readBlock(std::string_view& block) override { return source_.readBlock(block); }
  bool rewind() override;
  bool readsInto() const override { return source_.readsInto(); }
  ReadStatus readInto(char* at, std::size_t room, std::size_t& got) override {
    return source_.readInto(at, room, got);
  }

  // A pass read through `readInto` and cut into lines by its reader counts
  // as read by lines: `read` is checked here as its END would have been.
  ReadStatus endOfLines(const LineDigest& read) override;

  // Every pass read by lines from now on must read these lines.
  void expect(const LineDigest& reference) {
    reference_ = reference;
    haveReference_ = true;
  }

  // True once a pass read other lines than the reference.
  bool changed() const { return changed_; }

 private:
  // The pass's end: END, or ERROR when its lines were not the reference.
  ReadStatus endPass();

  LineSource& source_;
  LineDigest pass_;
  LineDigest reference_;
  bool haveReference_ = false;
  bool changed_ = false;
};

}  // namespace huva
