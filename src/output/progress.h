#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/output_stream.h"

namespace huva {

// The console lines of the scene writing. Each blanking line returns to the
// start of the row and covers what the row held with blanks.
inline const std::string BLANK_GENERATING_LINE = "\r" + std::string(79, ' ');
inline const std::string BLANK_PROGRESS_LINE = "\r" + std::string(36, ' ');
inline const std::string BLANK_BEFORE_COUNT = "\r" + std::string(72, ' ');

// "\r     Connecting dot n to dot n+1", no line end.
void showConnecting(OutputStream& console, std::int64_t n);

// The same lines for a walk that shows them for n, n + 1, n + 2 and so on:
// the line is kept as text and the numbers counted up in it, so that a line
// costs a copy rather than two conversions (a tenth of the walk's work on
// the default form's scene, which writes one a dot).
// With `thenBlank` the blanking line that follows it in the walk goes in
// the same write.
class ConnectingLines {
 public:
  void show(OutputStream& console, std::int64_t n, bool thenBlank = false) {
    if (n != shown_ + 1 || !countUp()) build(n);
    shown_ = n;
    console.write(std::string_view(text_, thenBlank ? size_ + BLANK_SIZE : size_));
  }

 private:
  static constexpr std::string_view PREFIX = "\r     Connecting dot ";
  static constexpr std::string_view MIDDLE = " to dot ";
  static constexpr std::size_t BLANK_SIZE = 37;  // BLANK_PROGRESS_LINE's
  // Makes the line of shown_ + 1 from that of shown_ in place: false when
  // a number would grow a digit or the two have not as many.
  bool countUp();
  void build(std::int64_t n);

  std::int64_t shown_ = -1;  // the n the text holds
  std::size_t first_ = 0;    // where n starts
  std::size_t second_ = 0;   // where n + 1 starts
  std::size_t size_ = 0;
  // The line, then BLANK_PROGRESS_LINE.
  char text_[PREFIX.size() + MIDDLE.size() + 2 * 20 + BLANK_SIZE];
};
// "\r     n dots connected.\n" after its blanking line.
void showDotsConnected(OutputStream& console, std::int64_t n);

}  // namespace huva
