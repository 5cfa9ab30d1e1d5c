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

// The same lines for a walk that shows one a dot. With `thenBlank` the
// blanking line that follows it in the walk goes in the same write.
// Each line is made straight in the console's buffer, from constant texts
// and the digits of n + 1 kept from the line before, counted up where they
// land (two conversions a line cost a tenth of the walk's work on the
// default form). Nothing just stored is loaded again as wider words: a line
// kept as text, counted up in place and copied out waited for those stores
// (and every store before them) to reach the cache, a third of the walk's
// time on the POV-Ray 3.7 forms. Near the buffer's end the line is made
// aside and written as before, so the buffer is handed on at the same bytes.
class ConnectingLines {
 public:
  void show(OutputStream& console, std::int64_t n, bool thenBlank = false) {
    if (console.room() >= LINE_ROOM) {
      console.commit(make(console.reserve(LINE_ROOM), n, thenBlank));
    } else {
      char line[LINE_ROOM];
      console.write(std::string_view(line, make(line, n, thenBlank)));
    }
  }

 private:
  static constexpr std::string_view PREFIX = "\r     Connecting dot ";
  static constexpr std::string_view MIDDLE = " to dot ";
  static constexpr char BLANK[] = "\r                                    ";  // BLANK_PROGRESS_LINE
  static constexpr std::size_t BLANK_SIZE = sizeof BLANK - 1;
  // Digits are copied a whole room at a time, past their end.
  static constexpr std::size_t DIGITS_ROOM = 24;
  static constexpr std::size_t LINE_ROOM =
      PREFIX.size() + MIDDLE.size() + 2 * DIGITS_ROOM + BLANK_SIZE;
  // Writes the line of n into `at` (LINE_ROOM bytes of room); its size.
  std::size_t make(char* at, std::int64_t n, bool thenBlank);

  std::int64_t next_ = -1;  // the n + 1 of the line made last
  char digits_[DIGITS_ROOM] = {};
  std::size_t width_ = 0;  // of next_'s digits
};
// "\r     n dots connected.\n" after its blanking line.
void showDotsConnected(OutputStream& console, std::int64_t n);

}  // namespace huva
