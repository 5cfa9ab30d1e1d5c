#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "input/line_source.h"

namespace huva {

// A line source over text held in memory, such as the dot-file text a
// converted input was turned into. Every pass reads the same bytes, so what
// one pass has checked is exactly what the next one reads.
class StringLineSource final : public LineSource {
 public:
  explicit StringLineSource(std::string text) : text_(std::move(text)) {}

  // As fgets with a limit: at most limit - 1 bytes, up to and including a
  // line feed; the text ends at its first NUL byte.
  ReadStatus readLine(std::size_t limit, std::string_view& text) override;
  // The rest of the text as one block, then END.
  ReadStatus readBlock(std::string_view& block) override;
  bool rewind() override {
    at_ = 0;
    return true;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace huva
