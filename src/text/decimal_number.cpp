#include "text/decimal_number.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace rodpump {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DecimalNumber readDecimalNumber(std::string_view text) {
  // The number is copied in the one form the conversion is given, so that
  // the conversion's own extras (hexadecimal, inf, nan) can never get in.
  std::string number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool anyDigit = false;
  while (i < text.size() && isDigit(text[i])) number += text[i++], anyDigit = true;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && isDigit(text[i])) number += text[i++], anyDigit = true;
  }
  if (!anyDigit) return {};
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    std::string exponent;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    std::string exponentDigits;
    while (i < text.size() && isDigit(text[i])) exponentDigits += text[i++];
    if (!exponentDigits.empty()) number += "e" + exponent + exponentDigits;
  }

  // from_chars and strtof both round to the nearest float; from_chars is
  // the fast one, but beyond the float range it leaves the value unset,
  // where strtof tells an overflow (HUGE_VALF with ERANGE) from a number too
  // small for a float (0 or the nearest subnormal, which is kept).
  // from_chars takes no '+'.
  const char* first = number.data() + (number[0] == '+' ? 1 : 0);
  const char* last = number.data() + number.size();
  float value = 0;
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc() && result.ptr == last) return {DecimalOutcome::accepted, value, i};
  errno = 0;
  value = std::strtof(number.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(value)) return {DecimalOutcome::overflow, 0, i};
  return {DecimalOutcome::accepted, value, i};
}

}  // namespace rodpump
