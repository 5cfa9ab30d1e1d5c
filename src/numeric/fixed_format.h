// Fixed-point formatting of doubles, byte-identical to C's printf.
//
// formatFixed(out, value, precision, blankFlag, width) writes exactly the bytes that
// snprintf would produce for "%<width>.<precision>f" (blankFlag false) or
// "% <width>.<precision>f" (blankFlag true): the exact binary value rounded half-to-even
// to `precision` decimals, a '-' for any value with the sign bit set (so -0.0 gives "-0"),
// otherwise a blank when blankFlag is set, and blanks on the left up to `width` characters.
// Text longer than `width` is written whole. No NUL terminator is written; up to
// FIXED_SPARE_BYTES bytes after the text may be overwritten too (a caller writes over them or
// ignores them).
//
// Preconditions: `out` holds at least FIXED_TEXT_MAX bytes, 0 <= precision <= 10 and
// 0 <= width <= 10 (other arguments go through snprintf).
//
// NaN and infinity are never written: they give no text at all (every finite value gives
// at least one character), so that no such number reaches a scene; the caller counts them.
//
// Three paths, all exact integer arithmetic (fixed_format.cpp shows why each is exact):
// - the common one, for 1 to 8 decimals, width 0 or 10, and zero or 2^-11 <= |value| < 2^26
//   (what scenes are made of): one function for each precision and form, the rounded
//   digits from one 128-bit product;
// - the general one for the other values below 2^64 and every precision up to 10;
// - std::to_chars for larger values.
// Measured on the development machine (g++ 12, Release), per number of the default form's
// scene of the 100,000-dot bench file: the common path about 5 ns (75 instructions), where
// the general one takes about 9 ns (143 instructions); earlier, std::to_chars with the
// padding done after it about 65 ns, snprintf about 235 ns. A scene of a million dots
// writes about 28 million numbers, so the fast paths are worth their code.
#pragma once

#include <cstddef>

// The fast path needs a 128-bit product. Where the compiler has no unsigned __int128 (or
// HUVA_USE_INT128 is set to 0), every number goes through snprintf: the same bytes, slower.
#ifndef HUVA_USE_INT128
#ifdef __SIZEOF_INT128__
#define HUVA_USE_INT128 1
#else
#define HUVA_USE_INT128 0
#endif
#endif

namespace huva {

// Room for the longest text formatFixed can produce (any finite double, precision <= 10,
// width <= 10: at most 321 characters) and the spare bytes after it.
inline constexpr std::size_t FIXED_TEXT_MAX = 400;
inline constexpr std::size_t FIXED_SPARE_BYTES = 8;

// Returns the number of characters written to `out`.
std::size_t formatFixed(char* out, double value, int precision, bool blankFlag, int width);

}  // namespace huva
