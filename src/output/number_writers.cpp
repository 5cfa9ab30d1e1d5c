/*
 * Formats doubles, triples and integers directly into an OutputStream's buffer, with no string in
 * between. A single value reserves room, is written at the pointer returned, and commits the
 * distance the text advanced; triples leave those steps to NumberPiece, whose destructor commits.
 * The exported writers of doubles differ only in blank flag, width and separators.
 */
#include "output/number_writers.h"

#include <charconv>

namespace huva {
namespace {

void writeNumber(OutputStream& out, int precision, double value, bool blankFlag, int width) {
  char* place = out.reserveNumbers(0, 1);
  out.commit(static_cast<std::size_t>(out.number(place, value, precision, blankFlag, width) - place));
}

// "<a, b, c>" with every number in one form.
void writeBracketed(OutputStream& out, int precision, bool blankFlag, int width, double a, double b,
                    double c) {
  // The text is committed when `piece` goes out of scope, so nothing else may write to `out`
  // before then.
  NumberPiece piece(out, precision, blankFlag, width);
  piece.text("<");
  piece.number(a);
  piece.text(", ");
  piece.number(b);
  piece.text(", ");
  piece.number(c);
  piece.text(">");
}

}  // namespace

void writeBlankNumber(OutputStream& out, int precision, double value) {
  writeNumber(out, precision, value, true, 0);
}

void writeBlankTriple(OutputStream& out, int precision, double x, double y, double z) {
  NumberPiece(out, precision, true, 0).spaced(x, y, z);
}

void writeWideVector(OutputStream& out, int precision, double a, double b, double c) {
  NumberPiece(out, precision, true, 10).spaced(a, b, c);
}

void writeBracketVector(OutputStream& out, int precision, double a, double b, double c) {
  writeBracketed(out, precision, false, 10, a, b, c);
}

void writeWideScalar(OutputStream& out, int precision, double value) {
  writeNumber(out, precision, value, true, 10);
}

void writePlainNumber(OutputStream& out, int precision, double value) {
  writeNumber(out, precision, value, false, 0);
}

void writeCommaVector(OutputStream& out, int precision, double x, double y, double z) {
  writeBracketed(out, precision, false, 0, x, y, z);
}

void writeInteger(OutputStream& out, std::int64_t value) {
  // The lowest value, -9223372036854775808, takes 20 characters, so 24 suffice and to_chars's
  // error code needs no check.
  char* place = out.reserve(24);
  out.commit(static_cast<std::size_t>(std::to_chars(place, place + 24, value).ptr - place));
}

}  // namespace huva
