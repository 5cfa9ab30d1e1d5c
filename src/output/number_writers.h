#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "numeric/fixed_format.h"
#include "output/output_stream.h"

namespace huva {

// The number writers every number of a scene passes through, over a stream.
// `precision` is the number of decimals, 0 to 10; every number is written in
// fixed point exactly as printf writes it. A NaN or an infinity writes
// nothing and is counted by the stream (`OutputStream::nonFiniteNumbers`).
//
// Group A (POV-Ray): the blank flag and no width, as "% .6f".
// Group B (Vivid, Polyray): right-aligned in 10 characters, with ("% 10.6f")
// or without ("%10.6f") the blank flag.

// The most characters one number written from `values` may take, in any of
// the forms below: 22 + precision when each is smaller than `limit` in size,
// at most 10^19 (a sign or blank, 20 digits, the point, the decimals; the
// widths never reach it), and FIXED_TEXT_MAX otherwise. A NaN, which writes
// nothing, is passed over. The bound a deferred text
// (OutputStream::deferText) states for its numbers: two instructions a value.
inline std::size_t numberTextMax(int precision, std::initializer_list<double> values,
                                 double limit = 1e19) {
  double largest = 0.0;
  for (double value : values) largest = std::max(largest, std::fabs(value));
  return largest < limit ? 22 + static_cast<std::size_t>(precision) : FIXED_TEXT_MAX;
}

// One group A number: "% .6f".
void writeBlankNumber(OutputStream& out, int precision, double value);
// Three group A numbers separated by one blank: "% .6f % .6f % .6f".
void writeBlankTriple(OutputStream& out, int precision, double x, double y, double z);

// "% 10.6f % 10.6f % 10.6f", "<%10.6f, %10.6f, %10.6f>" and "% 10.6f"; nothing
// else is written.
void writeWideVector(OutputStream& out, int precision, double a, double b, double c);
void writeBracketVector(OutputStream& out, int precision, double a, double b, double c);
void writeWideScalar(OutputStream& out, int precision, double value);

// POV-Ray 3.7 forms: one number as "%.6f", and a vector "<x, y, z>" of such
// numbers.
void writePlainNumber(OutputStream& out, int precision, double value);
void writeCommaVector(OutputStream& out, int precision, double x, double y, double z);

// A decimal integer, as "%d" writes it.
void writeInteger(OutputStream& out, std::int64_t value);

// Up to four numbers in one form, with short texts around and between them,
// written straight into the stream's buffer after one room check: the pieces
// of a line such as "sphere { <x y z> r }\n".
class NumberPiece {
 public:
  NumberPiece(OutputStream& out, int precision, bool blankFlag, int width)
      : out_(out),
        start_(out.reserveNumbers(TEXT_ROOM, MAX_NUMBERS)),
        at_(start_),
        precision_(precision),
        blankFlag_(blankFlag),
        width_(width) {}
  ~NumberPiece() { out_.commit(static_cast<std::size_t>(at_ - start_)); }
  NumberPiece(const NumberPiece&) = delete;
  NumberPiece& operator=(const NumberPiece&) = delete;

  void number(double value) {
    assert(++numbers_ <= MAX_NUMBERS);
    at_ = out_.number(at_, value, precision_, blankFlag_, width_);
  }
  // The texts of one piece hold at most TEXT_ROOM characters in all.
  void text(std::string_view piece) {
    assert((textUsed_ += piece.size()) <= TEXT_ROOM);
    piece.copy(at_, piece.size());
    at_ += piece.size();
  }
  // "a b c".
  void spaced(double a, double b, double c) {
    number(a);
    text(" ");
    number(b);
    text(" ");
    number(c);
  }

 private:
  static constexpr std::size_t MAX_NUMBERS = 4;
  static constexpr std::size_t TEXT_ROOM = 32;
  OutputStream& out_;
  char* const start_;
  char* at_;
  int precision_;
  bool blankFlag_;
  int width_;
#ifndef NDEBUG
  std::size_t numbers_ = 0;
  std::size_t textUsed_ = 0;
#endif
};

}  // namespace huva
