#include "output/repaint_filter.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "output/output_stream.h"

namespace huva {
namespace {

using Clock = RepaintFilter::Clock;

// A terminal as far as console text goes: printable characters are written
// at the cursor and wrap at the right edge, a carriage return goes to the
// first column, a line feed to the first column of the next row, and every
// other byte is kept in the cell it is written to like a character.
struct Screen {
  explicit Screen(std::size_t width) : width(width) {}

  void feed(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\r') {
        column = 0;
      } else if (c == '\n') {
        ++row;
        column = 0;
      } else {
        if (column == width) {
          ++row;
          column = 0;
        }
        if (rows.size() <= row) rows.resize(row + 1);
        if (rows[row].size() <= column) rows[row].resize(column + 1, ' ');
        rows[row][column++] = c;
      }
    }
  }

  bool operator==(const Screen&) const = default;

  std::size_t width;
  std::vector<std::string> rows;
  std::size_t row = 0;
  std::size_t column = 0;
};

std::ostream& operator<<(std::ostream& out, const Screen& screen) {
  for (const std::string& row : screen.rows) out << '|' << row << "|\n";
  return out << "cursor " << screen.row << ',' << screen.column << '\n';
}

// The console text of a run: labels for the validated lines (with a faulty
// one), then the progress of the walk, whose lines grow as the count does.
std::string consoleText(int firstDot, int dots) {
  std::string text = "\n>>   Banner\n     notice\n     Testing input file: in.huv\nLine 0: ";
  for (int n = 1; n <= 50; ++n) {
    if (n == 17) text += "Invalid character(s) found on this line\n";
    text += "\r   * Line " + std::to_string(n) + ": ";
  }
  text += "\r                               \r     Input file passed error tests.";
  text += "\n     Generating output file: out.pov";
  text += "\r" + std::string(79, ' ');
  for (int n = firstDot; n < firstDot + dots; ++n) {
    text += "\r     Connecting dot " + std::to_string(n) + " to dot " + std::to_string(n + 1);
    text += "\r" + std::string(36, ' ');
  }
  text += "\r" + std::string(72, ' ');
  text += "\r     " + std::to_string(firstDot + dots) + " dots connected.\n";
  text += "\n     Thank you for using HUVA!\n";
  return text;
}

// Feeds `text` through the filter in pieces of random size, releasing what
// it holds at random moments, and returns everything released.
std::string filtered(const std::string& text, std::size_t width, unsigned seed) {
  RepaintFilter filter(width);
  std::mt19937 random(seed);
  std::string sent;
  std::size_t at = 0;
  Clock::time_point now{};
  while (at < text.size()) {
    std::size_t piece = std::min<std::size_t>(text.size() - at, 1 + random() % 200);
    filter.take(std::string_view(text).substr(at, piece));
    at += piece;
    now += std::chrono::milliseconds(random() % 20);
    if (filter.due(now) || random() % 50 == 0) sent += filter.release(now);
  }
  return sent + filter.releaseAll();
}

Screen screenOf(const std::string& text, std::size_t width) {
  Screen screen(width);
  screen.feed(text);
  return screen;
}

TEST(RepaintFilterTest, SameScreenForTheProgressOfARun) {
  // From 99990 on, the progress lines outgrow the 36 blanks that follow them.
  const std::string text = consoleText(99990, 3000);
  for (std::size_t width : {20, 36, 37, 41, 42, 43, 80, 132}) {
    for (unsigned seed = 0; seed < 5; ++seed) {
      EXPECT_EQ(screenOf(text, width), screenOf(filtered(text, width, seed), width))
          << "width " << width << ", seed " << seed;
    }
  }
}

TEST(RepaintFilterTest, SameScreenForEveryFixturesConsoleText) {
  const std::filesystem::path cases = HUVA_CASES_DIR;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cases)) {
    std::ifstream file(entry.path() / "stdout", std::ios::binary);
    if (!file) continue;
    std::stringstream bytes;
    bytes << file.rdbuf();
    for (std::size_t width : {30, 80}) {
      EXPECT_EQ(screenOf(bytes.str(), width), screenOf(filtered(bytes.str(), width, 1), width))
          << entry.path().filename() << ", width " << width;
    }
    ++compared;
  }
  EXPECT_GT(compared, 10);
}

TEST(RepaintFilterTest, TheCursorStaysWhereTheLastTextLeftIt) {
  // The text ends while a row is repainted, the cursor left of the row's end;
  // a tab then continues from the cursor.
  const std::string text =
      "\n     Generating" + std::string("\r") + std::string(36, ' ') + "\r   * Line 3: ";
  for (const std::string& ending : {std::string(), std::string("\tx")}) {
    EXPECT_EQ(screenOf(text + ending, 80), screenOf(filtered(text + ending, 80, 3), 80));
  }
}

TEST(RepaintFilterTest, RepaintsShrinkToOneRow) {
  const std::string text = consoleText(1, 100000);
  RepaintFilter filter(80);
  filter.take(text);
  std::string sent = filter.releaseAll();
  EXPECT_LT(sent.size(), 1000u);
  EXPECT_EQ(screenOf(text, 80), screenOf(sent, 80));
}

TEST(RepaintFilterTest, ARowIsSentAtMostEvery33Milliseconds) {
  RepaintFilter filter(80);
  Clock::time_point start{};
  const std::string blank = "\r" + std::string(36, ' ');
  filter.take("\r     Connecting dot 1 to dot 2" + blank);
  EXPECT_TRUE(filter.due(start + std::chrono::milliseconds(33)));
  filter.release(start + std::chrono::milliseconds(33));
  EXPECT_FALSE(filter.due(start + std::chrono::milliseconds(60))) << "nothing new";
  filter.take("\r     Connecting dot 2 to dot 3" + blank);
  EXPECT_FALSE(filter.due(start + std::chrono::milliseconds(60)));
  EXPECT_TRUE(filter.due(start + std::chrono::milliseconds(66)));
}

// While the walk goes on, the row shows a whole progress line, not one that
// the blanks after it have half covered.
TEST(RepaintFilterTest, InBetweenAWholeProgressLineIsShown) {
  RepaintFilter filter(80);
  std::string text = consoleText(1, 500);
  filter.take(text.substr(0, text.find("Connecting dot 300 ") + 20));
  Screen screen(80);
  screen.feed(filter.release(Clock::time_point{} + std::chrono::seconds(1)));
  EXPECT_EQ("     Connecting dot 299 to dot 300" + std::string(45, ' '), screen.rows.back());
  EXPECT_EQ(34u, screen.column);
}

// The console stream on a real terminal (a pseudo-terminal of 80 columns):
// far fewer bytes arrive, and they leave the same screen.
TEST(RepaintFilterTest, AConsoleOnATerminalLeavesTheSameScreen) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(0, ::grantpt(master));
  ASSERT_EQ(0, ::unlockpt(master));
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  struct winsize size {};
  size.ws_col = 80;
  size.ws_row = 24;
  ASSERT_EQ(0, ::ioctl(slave, TIOCSWINSZ, &size));
  termios mode{};
  ASSERT_EQ(0, ::tcgetattr(slave, &mode));
  mode.c_oflag &= ~OPOST;  // the bytes as they are written
  ASSERT_EQ(0, ::tcsetattr(slave, TCSANOW, &mode));

  std::string received;
  std::thread reader([&] {
    char bytes[4096];
    ssize_t n;
    while ((n = ::read(master, bytes, sizeof bytes)) > 0) received.append(bytes, n);
  });
  const std::string text = consoleText(99990, 20000);
  {
    OutputStream console(slave, 1 << 16, true);
    console.throttleRepaintsOnTerminal();
    for (std::size_t at = 0; at < text.size(); at += 1000) console.write(text.substr(at, 1000));
    console.flush();
  }  // closing the terminal's other end ends the reader
  reader.join();
  ::close(master);
  EXPECT_EQ(screenOf(text, 80), screenOf(received, 80));
  EXPECT_LT(received.size(), text.size() / 10);
}

TEST(RepaintFilterTest, MuchOtherTextIsSentAtOnce) {
  RepaintFilter filter(80);
  filter.take(std::string(70000, 'x'));
  EXPECT_TRUE(filter.due(Clock::time_point{}));
}

}  // namespace
}  // namespace huva
