/*
 * Appends JSON to one string, deciding the punctuation from state the calls share. Each value and
 * key first passes through beforeValue(), which uses afterKey_ and the innermost entry of
 * hasItems_ to place a comma; open() and close() push and pop those entries. Begins and ends must
 * therefore pair up, and a key needs its value before the next key or close.
 */
#include "forms/json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>

namespace huva {

std::size_t utf8Length(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  std::size_t n;
  std::uint32_t code;
  if (c < 0x80) return 1;
  // C0 and C1 could only lead overlong forms of ASCII, so two-byte leads start at C2.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b(i) & 0x3F);
  }
  // The lead byte alone does not rule out overlong forms, surrogates or codes past 10FFFF: ED A0
  // 80 decodes to D800 and gives 0.
  if ((n == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
      (n == 4 && (code < 0x10000 || code > 0x10FFFF))) {
    return 0;
  }
  return n;
}

void JsonWriter::beforeValue() {
  // key() has already placed the member's comma, so its value takes none.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!hasItems_.empty()) {
    if (hasItems_.back()) text_ += ',';
    hasItems_.back() = true;
  }
}

void JsonWriter::open(char bracket) {
  beforeValue();
  text_ += bracket;
  hasItems_.push_back(false);
}

void JsonWriter::close(char bracket) {
  assert(!hasItems_.empty() && !afterKey_);
  hasItems_.pop_back();
  text_ += bracket;
}

void JsonWriter::key(std::string_view name) {
  assert(!hasItems_.empty() && !afterKey_);
  beforeValue();
  quote(name);
  text_ += ':';
  afterKey_ = true;
}

void JsonWriter::string(std::string_view text) {
  beforeValue();
  quote(text);
}

void JsonWriter::quote(std::string_view text) {
  text_ += '"';
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    const std::size_t n = utf8Length(text);
    if (n == 0) {
      text_ += "\xEF\xBF\xBD";
      // Dropping one byte lets decoding resume at the next, so a broken sequence can give several
      // replacement characters.
      text.remove_prefix(1);
      continue;
    }
    if (c == '"' || c == '\\') {
      text_ += '\\';
      text_ += static_cast<char>(c);
    } else if (c < 0x20) {
      static constexpr char HEX[] = "0123456789abcdef";
      text_ += "\\u00";
      text_ += HEX[c >> 4];
      text_ += HEX[c & 15];
    } else {
      text_.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  text_ += '"';
}

void JsonWriter::number(double value) {
  // JSON has no spelling for infinity or NaN.
  assert(std::isfinite(value));
  beforeValue();
  char digits[32];
  // The shortest text that reads back as the same double: a float32 value
  // given as a double is therefore written exactly.
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  text_.append(digits, r.ptr);
}

void JsonWriter::integer(std::uint64_t value) {
  beforeValue();
  // A 64-bit value has at most 20 digits, so the conversion always fits.
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  text_.append(digits, r.ptr);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::numbers(const double* values, int count) {
  beginArray();
  for (int i = 0; i < count; ++i) number(values[i]);
  endArray();
}

}  // namespace huva
