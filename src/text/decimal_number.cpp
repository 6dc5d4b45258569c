#include "text/decimal_number.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstring>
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

}  // namespace

DecimalNumber readDecimalNumber(std::string_view text) {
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
