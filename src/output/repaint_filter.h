#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace huva {

// Console text on its way to a terminal of `columns` columns, shortened
// without changing what the screen finally shows.
//
// Progress lines repaint one row: a carriage return, then printable
// characters. While a row is repainted, only its picture is kept: every
// column holds the character last written there, and the cursor its column.
// Sending a carriage return and that picture (then, if the cursor stood
// further left, a carriage return and the picture up to the cursor) leaves the
// same row, as long as nothing reaches the last column, where the terminal
// would wrap. Every other byte ends the repainting and passes unchanged.
//
// In between, the row is shown as it stood when its latest complete text
// with something other than blanks was followed by the next carriage return:
// a whole progress line rather than one half blanked out.
class RepaintFilter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RepaintFilter(std::size_t columns) : columns_(columns) {}

  // Takes the next bytes of console text.
  void take(std::string_view bytes);
  // Whether the text held should be sent now: a repainted row at most about
  // 30 times a second, other text as soon as much of it has gathered.
  bool due(Clock::time_point now) const;
  // The bytes to send now (`now` is when they go): all text before the row
  // being repainted and the row's latest whole picture.
  std::string release(Clock::time_point now);
  // The bytes that bring the screen to the picture of everything taken so far.
  std::string releaseAll();

 private:
  void startText();
  void paint(char c);
  void passOn(char c);

  std::size_t columns_;
  std::string ready_;            // bytes to send as they are
  bool repainting_ = false;      // a carriage return started the row below
  std::string row_;              // the row's picture since that carriage return
  std::size_t column_ = 0;       // the cursor's column in it
  bool textHasInk_ = false;      // the latest text wrote something but blanks
  std::string shown_;            // the row's latest whole picture
  std::size_t shownColumn_ = 0;  // and its cursor
  bool shownIsNew_ = false;      // not sent yet
  Clock::time_point lastSent_{};
};

}  // namespace huva
