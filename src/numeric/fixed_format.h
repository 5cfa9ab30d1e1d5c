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
// NaN and infinity are never written: they give no text at all (every finite value gives
// at least one character), so that no such number reaches a scene; the caller counts them.
//
// Measured on this project's benchmark machine (g++ 12, -O2), per number at precision 6:
// the integer fast path about 16 ns, std::to_chars with the padding done after it about
// 65 ns, snprintf about 235 ns. A scene of a million dots writes about 28 million numbers,
// so the fast path is worth its code.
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

// Longest text formatFixed can produce (any finite double, precision <= 10, width <= 10).
inline constexpr std::size_t FIXED_TEXT_MAX = 400;

// Returns the number of characters written to `out`.
std::size_t formatFixed(char* out, double value, int precision, bool blankFlag, int width);

}  // namespace huva
