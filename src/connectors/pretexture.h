#pragma once

#include <string_view>

#include "numeric/output_stream.h"

namespace huva {

// The three pre-texture transform lines (/sc), each after `indent`: they
// name the transform variables that the declarations set to change nothing.
inline void writePretextureTransforms(OutputStream& out, std::string_view indent) {
  out.write(indent);
  out.write("translate < transx1 transy1 transz1 >\n");
  out.write(indent);
  out.write("scale     < scalex1 scaley1 scalez1 >\n");
  out.write(indent);
  out.write("translate < transx2 transy2 transz2 >\n");
}

// The same three lines with commas between the vectors' members, as POV-Ray
// 3.7 requires.
inline void writeCommaPretextureTransforms(OutputStream& out, std::string_view indent) {
  out.write(indent);
  out.write("translate < transx1, transy1, transz1 >\n");
  out.write(indent);
  out.write("scale     < scalex1, scaley1, scalez1 >\n");
  out.write(indent);
  out.write("translate < transx2, transy2, transz2 >\n");
}

inline constexpr std::string_view INDENT_6 = "      ";
inline constexpr std::string_view INDENT_9 = "         ";
inline constexpr std::string_view INDENT_12 = "            ";

}  // namespace huva
