#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "text/shortest_float.h"

namespace rodpump::sheet_text {

// The numbers of the card and diagnosis sheets as text, independent of the
// locale.

// Room for any double in fixed point with a few decimals: 309 digits, a sign,
// the point and the decimals.
constexpr int fixedRoom = 400;

// Fixed point with `decimals` (at most 60) digits after the point, written at
// `out` (fixedRoom characters of room); returns the end.
inline char* writeFixed(char* out, double value, int decimals) {
  // A sheet's coordinates take one decimal, some thousands of them to a sheet:
  // those of a sensible size are rounded here, to nearest with ties to even on
  // the double's exact value, as std::to_chars rounds them, and whole numbers
  // likewise.  Below 10^14 the
  // double is m 2^-k with an integer m below 2^53 and k >= 6; its tenths are 10 m 2^-k, and
  // 10 m, below 2^57, is a whole number exactly: shifted right by k, the bits
  // shifted out against a half decide the rounding, in integers alone.
  if ((decimals == 1 || decimals == 0) && std::fabs(value) < 1e14) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    constexpr std::uint64_t fractionBits = (std::uint64_t{1} << 52) - 1;
    // A subnormal double has no leading bit and the smallest exponent.
    const std::uint64_t mantissa =
        (bits & fractionBits) | (biased != 0 ? std::uint64_t{1} << 52 : 0);
    const int shift = biased != 0 ? 1075 - biased : 1074;  // >= 6 below 10^14
    const std::uint64_t scaled = decimals == 1 ? mantissa * 10 : mantissa;
    std::uint64_t tenths = 0;
    if (shift < 64 && mantissa != 0) {
      tenths = scaled >> shift;
      const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
      const std::uint64_t half = std::uint64_t{1} << (shift - 1);
      // Without a branch: the bits shifted out are as good as random, and a branch on them
      // would be guessed wrong every other time.
      tenths += static_cast<std::uint64_t>(rest > half) |
                (static_cast<std::uint64_t>(rest == half) & tenths);
    }
    char* at = out;
    if (std::signbit(value)) *at++ = '-';
    // Whole numbers, as the sheets' grouped figures and sizes are, end there.
    if (decimals == 0) return std::to_chars(at, out + fixedRoom, tenths).ptr;
    if (tenths < 100000) {
      // Below 10,000, as a sheet's pixels are: the whole part's digits by hand, a pair at a
      // time, without the library's general loop.
      static constexpr char pairs[] =
          "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
          "8081828384858687888990919293949596979899";
      const auto whole = static_cast<unsigned>(tenths / 10);
      const unsigned high = whole / 100, low = whole % 100;
      if (high >= 10) {
        *at++ = pairs[2 * high];
        *at++ = pairs[2 * high + 1];
      } else if (high > 0) {
        *at++ = static_cast<char>('0' + high);
      }
      if (high > 0 || low >= 10) *at++ = pairs[2 * low];
      *at++ = pairs[2 * low + 1];
      *at++ = '.';
      *at++ = static_cast<char>('0' + tenths % 10);
      return at;
    }
    at = std::to_chars(at, out + fixedRoom, tenths / 10).ptr;
    *at++ = '.';
    *at++ = static_cast<char>('0' + tenths % 10);
    return at;
  }
  return std::to_chars(out, out + fixedRoom, value, std::chars_format::fixed, decimals).ptr;
}

inline std::string fixed(double value, int decimals) {
  char buffer[fixedRoom];
  return std::string(buffer, writeFixed(buffer, value, decimals));
}

inline void appendFixed(std::string& text, double value, int decimals) {
  char buffer[fixedRoom];
  text.append(buffer, writeFixed(buffer, value, decimals));
}

// The shortest text that reads back as the same float.
inline std::string shortest(float value) {
  std::string text;
  appendShortestFloat(text, value);
  return text;
}

}  // namespace rodpump::sheet_text
