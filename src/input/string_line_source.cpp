/*
 * Hands out text held in memory by the line or as one remaining block; both ways move the same
 * position, so a block starts where the last line ended.
 */
#include "input/string_line_source.h"

#include <cstring>

namespace huva {

ReadStatus StringLineSource::readLine(std::size_t limit, std::string_view& text) {
  if (at_ == text_.size()) return ReadStatus::END;
  std::size_t wanted = limit > 0 ? limit - 1 : 0;
  // With a limit of 4, "abcdef" comes as "abc" and then "def".
  std::size_t span = std::min(wanted, text_.size() - at_);
  const char* start = text_.data() + at_;
  const void* feed = std::memchr(start, '\n', span);
  std::size_t taken =
      feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1 : span;
  // Moves past the bytes behind a NUL too, though `text` leaves them out.
  at_ += taken;
  std::string_view line(start, taken);
  std::size_t nul = line.find('\0');
  text = nul == std::string_view::npos ? line : line.substr(0, nul);
  return ReadStatus::OK;
}

ReadStatus StringLineSource::readBlock(std::string_view& block) {
  if (at_ == text_.size()) return ReadStatus::END;
  block = std::string_view(text_).substr(at_);
  at_ = text_.size();
  return ReadStatus::OK;
}

}  // namespace huva
