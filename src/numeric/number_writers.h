#pragma once

#include <cstdint>

#include "output/output_stream.h"

namespace huva {

// The one family of writers through which every number of a scene passes.
// `precision` is the number of decimals, 0 to 10; every number is written in
// fixed point exactly as printf writes it.
//
// Group A (POV-Ray): the blank flag and no width, as "% .6f".
// Group B (Vivid, Polyray): right-aligned in 10 characters, with ("% 10.6f")
// or without ("%10.6f") the blank flag.

void writeIndent6(OutputStream& out);
void writeIndent9(OutputStream& out);
void writeIndent12(OutputStream& out);

// One group A number: "% .6f".
void writeBlankNumber(OutputStream& out, int precision, double value);
// Three group A numbers separated by one blank: "% .6f % .6f % .6f".
void writeBlankTriple(OutputStream& out, int precision, double x, double y, double z);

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

// "% 10.6f % 10.6f % 10.6f", "<%10.6f, %10.6f, %10.6f>" and "% 10.6f"; nothing
// else is written.
void writeWideVector(OutputStream& out, int precision, double a, double b, double c);
void writeBracketVector(OutputStream& out, int precision, double a, double b, double c);
void writeWideScalar(OutputStream& out, int precision, double value);

// POV-Ray 3.7 forms: one number as "%.6f", and a vector "<x, y, z>" of such
// numbers.
void writePlainNumber(OutputStream& out, int precision, double value);
void writeCommaVector(OutputStream& out, int precision, double x, double y, double z);
// Whether writePlainNumber writes `a` and `b` as the same text.
bool writtenAlike(int precision, double a, double b);

// A decimal integer, as "%d" writes it.
void writeInteger(OutputStream& out, std::int64_t value);

}  // namespace huva
