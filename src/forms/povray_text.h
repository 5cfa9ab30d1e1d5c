#pragma once

#include <string_view>

#include "geometry/extents.h"
#include "output/output_stream.h"

namespace huva {

// Text that both POV-Ray forms write.

inline constexpr std::string_view INDENT_6 = "      ";
inline constexpr std::string_view INDENT_9 = "         ";
inline constexpr std::string_view INDENT_12 = "            ";

void writeIndent6(OutputStream& out);
void writeIndent9(OutputStream& out);
void writeIndent12(OutputStream& out);

// The shape lines, every number as "% .6f":
// "translate <x y z>\n", "scale     <x y z>\n", "rotate    <x y z>\n".
void writeTranslate(OutputStream& out, int precision, double x, double y, double z);
void writeScale(OutputStream& out, int precision, double x, double y, double z);
void writeRotate(OutputStream& out, int precision, double x, double y, double z);
// "sphere { <x y z> r }\n".
void writeSphere(OutputStream& out, int precision, double x, double y, double z, double radius);
// "plane { <x y z> d }\n" and "plane { <x y z> d inverse }\n".
void writePlane(OutputStream& out, int precision, double x, double y, double z, double distance);
void writeInversePlane(OutputStream& out, int precision, double x, double y, double z,
                       double distance);

// Whether the 3.7 forms' "%.6f" writes `a` and `b` as the same number: the
// same text, or a zero once with a minus sign and once without ("-0.00",
// "0.00"), which POV-Ray takes for the same value.
bool writtenAlike(int precision, double a, double b);

// The three pre-texture transform lines (/sc), each after `indent`: they
// name the transform variables that the declarations set to change nothing.
// `commas` puts commas between the vectors' members, as POV-Ray 3.7 requires.
void writePretextureTransforms(OutputStream& out, std::string_view indent, bool commas = false);

// The bounding summary comment (/b): the fudge factor, the box and the
// centre of its bounding sphere.
void writeBoundsSummary(OutputStream& out, int precision, const Extents& box, double fudgePercent);

}  // namespace huva
