#include "text/shortest_float.h"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace rodpump {

namespace {

// Dragonbox, {fmt}'s shortest round-trip search, gives the digits as an
// integer without trailing zeros and a power of ten.  {fmt}'s own layout of
// them differs from to_chars' (other thresholds between fixed and
// scientific) and costs as much again as the search, so the layout is done
// here.
static_assert(FMT_VERSION >= 80000, "the Dragonbox interface of {fmt} 8 or later");

constexpr char twoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint32_t powersOfTen[] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};

int digitCount(std::uint32_t value) {
  const int guess = (std::bit_width(value) * 1233) >> 12;
  return guess - (value < powersOfTen[guess] ? 1 : 0) + 1;
}

// The nine digits of a value below 10^9, leading zeros included, at `digits`:
// the first alone, the other eight split in halves, quarters and single
// digits within one 64-bit word, without a branch or a loop.
void writeNineDigits(char* digits, std::uint32_t value) {
  const std::uint32_t first = value / 100000000;
  const std::uint64_t rest = value - first * 100000000;
  std::uint64_t word = (rest / 10000) | ((rest % 10000) << 32);
  std::uint64_t tens = ((word * 10486) >> 20) & 0x0000007f0000007full;
  word = tens | ((word - tens * 100) << 16);
  tens = ((word * 103) >> 10) & 0x000f000f000f000full;
  word = tens | ((word - tens * 10) << 8);
  word += 0x3030303030303030ull;
  digits[0] = static_cast<char>('0' + first);
  // The first digit of the eight in the lowest byte, so in the first place on
  // a little-endian machine.
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(digits + 1, &word, 8);
}

// The exact value of a float that is a whole number (below 2^64).
std::uint64_t wholeValue(float magnitude) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const int shift = static_cast<int>(bits >> 23) - 150;
  const std::uint64_t significand = (bits & 0x7fffffu) | 0x800000u;
  return shift >= 0 ? significand << shift : significand >> -shift;
}

}  // namespace

char* writeShortestFloat(char* out, float value) {
  if (!std::isfinite(value)) return std::to_chars(out, out + shortestFloatMaxLength, value).ptr;
  if (std::signbit(value)) *out++ = '-';
  const float magnitude = std::fabs(value);
  if (magnitude == 0) {
    *out++ = '0';
    return out;
  }
  const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
  const int n = digitCount(decimal.significand);
  const int e = decimal.exponent + n - 1;  // the power of ten of the first digit
  // Copied in blocks of 16 bytes, whatever the count: the room the caller
  // gives takes the bytes beyond the text.
  char nine[32] = {};
  writeNineDigits(nine, decimal.significand);
  const char* const digits = nine + 9 - n;

  // Finite floats have exponents of two digits at most: "e+38", "e-45".
  const int scientificLength = n + (n > 1 ? 1 : 0) + 4;
  const int fixedLength = e >= n - 1 ? e + 1 : e >= 0 ? n + 1 : n + 1 - e;
  if (fixedLength <= scientificLength) {
    if (e >= n) {
      // Zeros past the shortest digits: to_chars gives the exact whole number.
      return std::to_chars(out, out + 20, wholeValue(magnitude)).ptr;
    }
    if (e == n - 1) {
      std::memcpy(out, digits, 16);
      return out + n;
    }
    if (e >= 0) {
      std::memcpy(out, digits, 16);
      out[e + 1] = '.';
      std::memcpy(out + e + 2, digits + e + 1, 16);
      return out + n + 1;
    }
    // At most three zeros after the point: one more and scientific is shorter.
    std::memcpy(out, "0.000", 5);
    out += 1 - e;
    std::memcpy(out, digits, 16);
    return out + n;
  }
  out[0] = digits[0];
  if (n > 1) {
    out[1] = '.';
    std::memcpy(out + 2, digits + 1, 16);
    out += n + 1;
  } else {
    out += 1;
  }
  out[0] = 'e';
  out[1] = e < 0 ? '-' : '+';
  std::memcpy(out + 2, twoDigits + 2 * (e < 0 ? -e : e), 2);
  return out + 4;
}

void appendShortestFloat(std::string& text, float value) {
  char digits[shortestFloatMaxLength];
  text.append(digits, writeShortestFloat(digits, value));
}

}  // namespace rodpump
