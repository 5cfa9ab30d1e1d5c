#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/line_source.h"

namespace huva {

// A line source whose passes must all read the same lines. The first pass
// that reads lines to the end (the validation) is the reference: every later
// pass read by lines must hand out the same number of lines with the same
// texts, in the same order, or its end is reported as ERROR and `changed`
// turns true. Each line costs a few multiplications, not a copy.
class UnchangedInput final : public LineSource {
 public:
  explicit UnchangedInput(LineSource& source) : source_(source) {}

  ReadStatus readLine(std::size_t limit, std::string_view& text) override;
  ReadStatus readBlock(std::string_view& block) override { return source_.readBlock(block); }
  bool rewind() override;

  // True once a pass read other lines than the reference pass.
  bool changed() const { return changed_; }

 private:
  struct Digest {
    std::uint64_t hash = 0;
    std::uint64_t lines = 0;
    bool operator==(const Digest&) const = default;
    void take(std::string_view text);
  };

  LineSource& source_;
  Digest pass_;
  Digest reference_;
  bool haveReference_ = false;
  bool changed_ = false;
};

}  // namespace huva
