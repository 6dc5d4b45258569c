#include "text/decimal_number.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>

namespace rodpump {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitsFrom(std::string_view text, std::size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

// fast_float rounds to the nearest float, as strtof does, a magnitude below
// the smallest subnormal to zero and one beyond the largest float to
// infinity; it is given only text this grammar has checked, so its own
// extras (inf, nan) never get in.
DecimalNumber converted(const char* first, const char* last, std::size_t length) {
  float value = 0;
  const auto result = fast_float::from_chars(first, last, value);
  if (result.ec != std::errc() || result.ptr != last) return {};
  if (std::isinf(value)) return {DecimalOutcome::overflow, 0, length};
  return {DecimalOutcome::accepted, value, length};
}

// Powers of ten that a float holds exactly.
constexpr float exactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                      1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
// The largest whole number below which every whole number is a float.
constexpr std::uint64_t exactWholeLimit = std::uint64_t{1} << 24;

// A number of plain digits with an optional point, no exponent, whose digits
// make a whole number that a float holds exactly and whose point stands at
// most ten places from the end: the exact whole number divided by an exact
// power of ten, in one float division, is the nearest float, as the full
// conversion would find it.  Most fields of a well file are like this; false
// for any other text, which the full reading takes.
bool readShortPlainNumber(std::string_view text, DecimalNumber& number) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const bool negative = at != end && *at == '-';
  if (at != end && (*at == '-' || *at == '+')) ++at;
  std::uint64_t whole = 0;
  const char* const first = at;
  while (at != end && isDigit(*at) && whole < exactWholeLimit)
    whole = 10 * whole + static_cast<std::uint64_t>(*at++ - '0');
  std::size_t digits = static_cast<std::size_t>(at - first);
  std::size_t places = 0;
  if (at != end && *at == '.') {
    const char* const point = ++at;
    while (at != end && isDigit(*at) && whole < exactWholeLimit)
      whole = 10 * whole + static_cast<std::uint64_t>(*at++ - '0');
    places = static_cast<std::size_t>(at - point);
    digits += places;
  }
  if (at != end || digits == 0 || whole > exactWholeLimit || places >= std::size(exactPowersOfTen))
    return false;
  const float magnitude = static_cast<float>(whole) / exactPowersOfTen[places];
  number = {DecimalOutcome::accepted, negative ? -magnitude : magnitude, text.size()};
  return true;
}

}  // namespace

DecimalNumber readDecimalNumber(std::string_view text) {
  DecimalNumber plain;
  if (readShortPlainNumber(text, plain)) return plain;
  std::size_t i = 0;
  std::size_t start = 0;  // where the conversion starts: it takes no '+', which changes nothing
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) start = text[i++] == '+' ? 1 : 0;
  const std::size_t integerEnd = digitsFrom(text, i);
  bool anyDigit = integerEnd > i;
  i = integerEnd;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fractionEnd = digitsFrom(text, i + 1);
    anyDigit = anyDigit || fractionEnd > i + 1;
    i = fractionEnd;
  }
  if (!anyDigit) return {};
  const std::size_t mantissaEnd = i;
  if (i == text.size() || !(text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd'))
    return converted(text.data() + start, text.data() + mantissaEnd, mantissaEnd);

  const char mark = text[i++];
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t exponentEnd = digitsFrom(text, i);
  // An exponent mark without digits is an exponent of zero.
  if (exponentEnd == i)
    return converted(text.data() + start, text.data() + mantissaEnd, exponentEnd);
  if (mark == 'E' || mark == 'e')
    return converted(text.data() + start, text.data() + exponentEnd, exponentEnd);

  // The D exponent is given to the conversion as an E.
  const std::size_t length = exponentEnd - start;
  char small[64];
  std::string large;
  char* copy = small;
  if (length > sizeof small) {
    large.resize(length);
    copy = large.data();
  }
  std::memcpy(copy, text.data() + start, length);
  copy[mantissaEnd - start] = 'e';
  return converted(copy, copy + length, exponentEnd);
}

}  // namespace rodpump
