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

// The digits of a value below 10^9, as its first digit and the bytes of the
// others (up to eight, the second digit in the lowest byte, so in the first
// place once stored on a little-endian machine).  Eight digits are split in
// halves, quarters and single digits within one 64-bit word, without a
// branch or a loop.
struct Digits {
  char first;
  std::uint64_t rest;
};
static_assert(std::endian::native == std::endian::little);

// Inlined in both its callers: a call would cost as much as the digits.
[[gnu::always_inline]] inline Digits digitsOf(std::uint32_t value, int n) {
  const std::uint32_t first = value / 100000000;
  const std::uint32_t low = value - first * 100000000;
  std::uint64_t word = (low / 10000) | (std::uint64_t{low % 10000} << 32);
  std::uint64_t tens = ((word * 10486) >> 20) & 0x0000007f0000007full;
  word = tens | ((word - tens * 100) << 16);
  tens = ((word * 103) >> 10) & 0x000f000f000f000full;
  word = tens | ((word - tens * 10) << 8);
  word += 0x3030303030303030ull;
  if (n == 9) return {static_cast<char>('0' + first), word};
  word >>= 8 * (8 - n);  // the leading zeros dropped
  return {static_cast<char>(word & 0xff), word >> 8};
}

// The text is written only by stores, wider ones over narrower ones where
// they meet, and never read back: a load spanning stores of other widths
// waits until they are done.
void store8(char* out, std::uint64_t bytes) { std::memcpy(out, &bytes, 8); }

// The digits from `out`, with a point after the first `place` of them.
void writeDigits(char* out, const Digits& digits, int place) {
  out[0] = digits.first;
  store8(out + 1, digits.rest);
  if (place == 0) return;
  store8(out + place + 1, digits.rest >> (8 * (place - 1)));
  out[place] = '.';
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
  // A whole number below 10^5 is its own digits: fixed notation is never
  // longer than scientific there, and a float's neighbours lie closer than
  // one, so no fewer digits name it.  Footages, counts and zeros are most of
  // a row's figures.
  if (magnitude < 100000.0f) {
    const auto whole = static_cast<std::uint32_t>(magnitude);
    if (static_cast<float>(whole) == magnitude) {
      const int n = whole == 0 ? 1 : digitCount(whole);
      writeDigits(out, digitsOf(whole, n), 0);
      return out + n;
    }
  }
  const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
  const int n = digitCount(decimal.significand);
  const int e = decimal.exponent + n - 1;  // the power of ten of the first digit
  const Digits digits = digitsOf(decimal.significand, n);

  // Finite floats have exponents of two digits at most: "e+38", "e-45".
  const int scientificLength = n + (n > 1 ? 1 : 0) + 4;
  const int fixedLength = e >= n - 1 ? e + 1 : e >= 0 ? n + 1 : n + 1 - e;
  if (fixedLength <= scientificLength) {
    if (e >= n) {
      // Zeros past the shortest digits: to_chars gives the exact whole number.
      return std::to_chars(out, out + 20, wholeValue(magnitude)).ptr;
    }
    if (e >= 0) {
      writeDigits(out, digits, e == n - 1 ? 0 : e + 1);
      return out + fixedLength;
    }
    // "0." and up to three zeros after the point: one more and scientific is
    // shorter.
    store8(out, 0x303030'2e30u);
    writeDigits(out + 1 - e, digits, 0);
    return out + fixedLength;
  }
  writeDigits(out, digits, n > 1 ? 1 : 0);
  out += n > 1 ? n + 1 : 1;
  const int magnitudeOfE = e < 0 ? -e : e;
  out[0] = 'e';
  out[1] = e < 0 ? '-' : '+';
  std::memcpy(out + 2, twoDigits + 2 * magnitudeOfE, 2);
  return out + 4;
}

void appendShortestFloat(std::string& text, float value) {
  char digits[shortestFloatMaxLength];
  text.append(digits, writeShortestFloat(digits, value));
}

}  // namespace rodpump
