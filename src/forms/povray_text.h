#pragma once

#include <string_view>

#include "geometry/extents.h"
#include "output/output_stream.h"

namespace huva {

// Text that both POV-Ray forms write.

inline constexpr std::string_view INDENT_6 = "      ";
inline constexpr std::string_view INDENT_9 = "         ";
inline constexpr std::string_view INDENT_12 = "            ";

// The three pre-texture transform lines (/sc), each after `indent`: they
// name the transform variables that the declarations set to change nothing.
// `commas` puts commas between the vectors' members, as POV-Ray 3.7 requires.
void writePretextureTransforms(OutputStream& out, std::string_view indent, bool commas = false);

// The bounding summary comment (/b): the fudge factor, the box and the
// centre of its bounding sphere.
void writeBoundsSummary(OutputStream& out, int precision, const Extents& box, double fudgePercent);

}  // namespace huva
