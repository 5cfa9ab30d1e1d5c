#pragma once

#include <string_view>

#include "numeric/dot_point.h"

namespace huva {

// The kind of one line of the dot file.
enum class LineKind { DOT = 0, COMMENT = 1, BLANK = 2 };

// Classifies one line's text: BLANK when it holds only white space, COMMENT
// when its first other character is ';', DOT otherwise.
LineKind classifyLine(std::string_view text);

// The four field texts of a dot line, in the order x, y, z, radius.
struct DotFields {
  std::string_view x, y, z, radius;
};

// Splits a dot line into its four fields; a field past the end of the text
// is empty.
DotFields splitDotLine(std::string_view text);

// Classifies `text` and, for a dot line, converts its fields into `dot`;
// for a comment or blank line `dot` keeps its value.
LineKind parseDotLine(std::string_view text, DotPoint& dot);

}  // namespace huva
