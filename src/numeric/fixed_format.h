// Fixed-point formatting of doubles, byte-identical to C's printf.
//
// formatFixed(out, value, precision, blankFlag, width) writes exactly the bytes that
// snprintf would produce for "%<width>.<precision>f" (blankFlag false) or
// "% <width>.<precision>f" (blankFlag true): the exact binary value rounded half-to-even
// to `precision` decimals, a '-' for any value with the sign bit set (so -0.0 gives "-0"),
// otherwise a blank when blankFlag is set, and blanks on the left up to `width` characters.
// Text longer than `width` is written whole. No NUL terminator is written.
//
// Preconditions: `out` holds at least FIXED_TEXT_MAX bytes, 0 <= precision <= 10 and
// 0 <= width <= 10. Values with magnitude below 2^64 take an exact integer fast path;
// larger values go through std::to_chars.
//
// NaN and infinity are never written: they give no text at all and are noted instead, so
// that no such number reaches a scene. A run asks `nonFiniteFormatted` before it keeps
// what it wrote.
#pragma once

#include <cstddef>

namespace huva {

// Longest text formatFixed can produce (any finite double, precision <= 10, width <= 10).
inline constexpr std::size_t FIXED_TEXT_MAX = 400;

// Returns the number of characters written to `out`.
std::size_t formatFixed(char* out, double value, int precision, bool blankFlag, int width);

// Whether formatFixed was handed a NaN or an infinity since the last clearNonFinite.
bool nonFiniteFormatted();
void clearNonFinite();

}  // namespace huva
