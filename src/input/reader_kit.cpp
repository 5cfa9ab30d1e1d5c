/*
 * Cuts a source's blocks into numbered lines, reads and checks number texts, and builds the dot
 * text of a converted model. TraceBuilder keeps a pending break and the last point between calls:
 * breakStrand() only notes the key, and the next dot writes the separating blank line and records
 * the key, so a strand that gets no dot leaves nothing behind.
 */
#include "input/reader_kit.h"

#include <charconv>
#include <cstring>

#include "input/printable_text.h"

namespace huva {
namespace {

std::size_t skipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

}  // namespace

char lineEndOf(std::string_view start, bool& known) {
  std::size_t at = start.find_first_of("\r\n");
  // A line end in the last byte of `start` settles nothing, as the line feed of a CRLF may open
  // the next block.
  known = at != std::string_view::npos && at + 1 < start.size();
  return known && start[at] == '\r' && start[at + 1] != '\n' ? '\r' : '\n';
}

bool isPlainNumber(std::string_view text) {
  std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  std::size_t intEnd = skipDigits(text, at);
  std::size_t end = intEnd;
  if (end < text.size() && text[end] == '.') end = skipDigits(text, end + 1);
  // The second test asks for a digit after the point: "5." and ".5" pass, "." and "-" do not.
  bool hasDigit = intEnd > at || end > intEnd + 1;
  return hasDigit && end == text.size() && text.size() < VALUE_LIMIT_DIGITS;
}

bool forEachLine(LineSource& in, const std::function<bool(std::string_view, std::int64_t)>& take) {
  std::string carried;  // the start of a line that runs on into the next block
  std::int64_t number = 0;
  auto hand = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return take(line, ++number);
  };
  std::string_view block;
  ReadStatus status;
  char lineEnd = '\n';
  bool endKnown = false;
  while ((status = in.readBlock(block)) == ReadStatus::OK) {
    if (!endKnown) lineEnd = lineEndOf(block, endKnown);
    while (!block.empty()) {
      const void* feed = std::memchr(block.data(), lineEnd, block.size());
      if (feed == nullptr) {
        // No line end is left in this block, so its tail waits for the next block or the end of
        // the file.
        carried.append(block);
        break;
      }
      std::size_t length = static_cast<std::size_t>(static_cast<const char*>(feed) - block.data());
      bool goOn;
      if (carried.empty()) {
        goOn = hand(block.substr(0, length));
      } else {
        carried.append(block.substr(0, length));
        goOn = hand(carried);
        carried.clear();
      }
      if (!goOn) return true;
      block.remove_prefix(length + 1);
    }
  }
  // The carried start of a line is not handed out after a read error, as its rest is unknown.
  if (status == ReadStatus::ERROR) return false;
  if (!carried.empty()) hand(carried);
  return true;
}

std::string problemAt(const std::string& inputName, std::int64_t line, std::string_view text) {
  std::string message = inputName;
  if (line > 0) {
    message += ", line ";
    message += std::to_string(line);
  }
  message += ": ";
  appendPrintable(message, text);
  return message;
}

std::optional<std::int64_t> readWholeNumber(std::string_view text) {
  // from_chars takes a minus sign but no plus.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

std::string dotFieldText(std::string_view text, double value) {
  std::string out;
  appendDotField(out, text, value);
  return out;
}

void appendDotField(std::string& out, std::string_view text, double value) {
  if (isDecimalText(text)) {
    out += text;
  } else if (value == 0.0) {
    out += '0';  // also a negative zero, which the dot file would read as 0 too
  } else {
    // Room for the longest fixed-point text of a double: 309 digits before the point for the
    // largest, about 324 after it for the smallest.
    char buffer[400];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, error == std::errc() ? end : buffer);
  }
}

void TraceBuilder::breakStrand(std::string_view key) {
  pendingBreak_ = true;
  pendingKey_.assign(key.data(), key.size());
}

void TraceBuilder::addDot(const DotField& x, const DotField& y, const DotField& z,
                          std::string_view radius) {
  line_.assign(x.text);
  line_ += ' ';
  line_ += y.text;
  line_ += ' ';
  line_ += z.text;
  line_ += ' ';
  line_ += radius;
  addDotText(line_, x.value, y.value, z.value);
}

void TraceBuilder::addDotText(std::string_view fields, double x, double y, double z) {
  bool samePoint = hasLast_ && x == last_[0] && y == last_[1] && z == last_[2];
  if (pendingBreak_ || samePoint) {
    if (!model_.strandKeys.empty()) model_.dots += '\n';
    // A repeated point takes over the key of its own strand. pendingBreak_ starts out true, so the
    // first dot pushes a key before back() can be reached.
    model_.strandKeys.push_back(pendingBreak_ ? pendingKey_ : model_.strandKeys.back());
    pendingBreak_ = false;
  }
  model_.dots += fields;
  model_.dots += '\n';
  last_[0] = x;
  last_[1] = y;
  last_[2] = z;
  hasLast_ = true;
  ++model_.dotCount;
}

}  // namespace huva
