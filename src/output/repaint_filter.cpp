#include "output/repaint_filter.h"

namespace huva {
namespace {

constexpr auto REPAINT_INTERVAL = std::chrono::milliseconds(33);
// Text other than a repainted row goes out once this much has gathered.
constexpr std::size_t READY_LIMIT = 1 << 16;

bool isPrintable(char c) { return c >= ' ' && c <= '~'; }

// Paints `picture` over the row from its first column and leaves the cursor
// at `column`.
void paintRow(std::string& out, const std::string& picture, std::size_t column) {
  out += '\r';
  out += picture;
  if (column < picture.size()) {
    out += '\r';
    out.append(picture, 0, column);
  }
}

}  // namespace

void RepaintFilter::take(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r') {
      startText();
    } else if (repainting_ && isPrintable(c) && column_ + 1 < columns_) {
      paint(c);
    } else {
      passOn(c);
    }
  }
}

void RepaintFilter::startText() {
  if (repainting_ && textHasInk_) {
    shown_ = row_;
    shownColumn_ = column_;
    shownIsNew_ = true;
  }
  repainting_ = true;
  column_ = 0;
  textHasInk_ = false;
}

void RepaintFilter::paint(char c) {
  if (column_ == row_.size()) {
    row_ += c;
  } else {
    row_[column_] = c;
  }
  ++column_;
  if (c != ' ') textHasInk_ = true;
}

// Any byte that is not part of a repainted row: the row is settled first.
void RepaintFilter::passOn(char c) {
  if (repainting_) {
    paintRow(ready_, row_, column_);
    repainting_ = false;
    row_.clear();
    column_ = 0;
    shown_.clear();
    shownIsNew_ = false;
  }
  ready_ += c;
}

bool RepaintFilter::due(Clock::time_point now) const {
  if (ready_.size() >= READY_LIMIT) return true;
  if (ready_.empty() && !shownIsNew_) return false;
  return now - lastSent_ >= REPAINT_INTERVAL;
}

std::string RepaintFilter::release(Clock::time_point now) {
  std::string out;
  out.swap(ready_);
  if (shownIsNew_) paintRow(out, shown_, shownColumn_);
  shownIsNew_ = false;
  lastSent_ = now;
  return out;
}

std::string RepaintFilter::releaseAll() {
  std::string out;
  out.swap(ready_);
  if (repainting_) paintRow(out, row_, column_);
  shownIsNew_ = false;
  return out;
}

}  // namespace huva
