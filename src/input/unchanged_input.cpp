#include "input/unchanged_input.h"

namespace huva {

ReadStatus UnchangedInput::readLine(std::size_t limit, std::string_view& text) {
  ReadStatus status = source_.readLine(limit, text);
  if (status == ReadStatus::OK) {
    pass_.take(text);
  } else if (status == ReadStatus::END) {
    if (!haveReference_) {
      expect(pass_);
    } else if (!pass_.sameLines(reference_)) {
      changed_ = true;
    }
    if (changed_) return ReadStatus::ERROR;
  }
  return status;
}

bool UnchangedInput::rewind() {
  pass_ = LineDigest{};
  return source_.rewind();
}

}  // namespace huva
