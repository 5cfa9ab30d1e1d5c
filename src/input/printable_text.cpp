/*
 * Escapes bytes outside 0x20 to 0x7e, so that text quoted from a file stays on one line of a
 * message.
 */
#include "input/printable_text.h"

namespace huva {

void appendPrintable(std::string& out, std::string_view text) {
  constexpr char HEX[] = "0123456789abcdef";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      // High half first: a tab, byte 9, becomes \x09.
      out += HEX[byte >> 4];
      out += HEX[byte & 0xf];
    }
  }
}

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendPrintable(out, text);
  return out;
}

}  // namespace huva
