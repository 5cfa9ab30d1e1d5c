/*
 * Digests lines as they are handed out and compares them only at the pass's end, so a caller may
 * already have used differing lines.
 */
#include "input/unchanged_input.h"

namespace huva {

ReadStatus UnchangedInput::readLine(std::size_t limit, std::string_view& text) {
  ReadStatus status = source_.readLine(limit, text);
  if (status == ReadStatus::OK) {
    pass_.take(text);
  } else if (status == ReadStatus::END) {
    return endPass();
  }
  return status;
}

ReadStatus UnchangedInput::endOfLines(const LineDigest& read) {
  pass_.append(read);
  return endPass();
}

ReadStatus UnchangedInput::endPass() {
  if (!haveReference_) {
    expect(pass_);
  } else if (!pass_.sameLines(reference_)) {
    // Never reset, so later passes end in ERROR even if they match.
    changed_ = true;
  }
  return changed_ ? ReadStatus::ERROR : ReadStatus::END;
}

bool UnchangedInput::rewind() {
  // Lines of a pass abandoned midway must not count towards the next.
  pass_ = LineDigest{};
  return source_.rewind();
}

}  // namespace huva
