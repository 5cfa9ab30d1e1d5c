#pragma once

#include <string>
#include <string_view>

namespace huva {

// `text` as a message may show it: every byte that is not printable ASCII
// (a control character, a NUL, any byte of a multi-byte or broken UTF-8
// sequence) is written as \xNN, two lower-case hex digits.
std::string printableText(std::string_view text);
// The same, appended to `out`.
void appendPrintable(std::string& out, std::string_view text);

}  // namespace huva
