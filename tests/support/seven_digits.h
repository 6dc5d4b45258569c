#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace rodpump {

// The seven significant digits that a float shows on the screens: its exact
// decimal value rounded half up, trailing zeros dropped.  Written in one
// canonical form, "-d.dddddde<k>", so that a stored value and a decimal as
// printed in a hand calculation can be compared as texts.
namespace seven_digits_detail {

inline std::string canonical(bool negative, std::string digits, int exponent) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits == "0") return "0";
  std::string text = negative ? "-" : "";
  text += digits[0];
  if (digits.size() > 1) text += "." + digits.substr(1);
  return text + "e" + std::to_string(exponent);
}

}  // namespace seven_digits_detail

inline std::string sevenDigits(float value) {
  if (value == 0.0f) return "0";
  // glibc prints the exact binary value; 70 places are far more than the
  // digit after the seventh needs.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.70e", std::fabs(static_cast<double>(value)));
  std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 70);
  int exponent = std::atoi(std::string_view(buffer).substr(73).data());
  const bool roundUp = digits[7] >= '5';
  digits.resize(7);
  if (roundUp) {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits = "1" + digits.substr(0, 6);
      ++exponent;
    } else {
      ++digits[i];
    }
  }
  return seven_digits_detail::canonical(value < 0.0f, digits, exponent);
}

// The same canonical form of a decimal as printed ("0.4297993", "3442.5",
// "-1.5E-07"); the text must already have at most seven significant digits.
inline std::string sevenDigits(std::string_view printed) {
  bool negative = false;
  if (!printed.empty() && (printed[0] == '-' || printed[0] == '+')) {
    negative = printed[0] == '-';
    printed.remove_prefix(1);
  }
  int exponent = 0;
  if (const auto e = printed.find_first_of("eE"); e != std::string_view::npos) {
    exponent = std::atoi(std::string(printed.substr(e + 1)).c_str());
    printed = printed.substr(0, e);
  }
  std::string digits;
  int pointAt = -1;
  for (const char ch : printed) {
    if (ch == '.')
      pointAt = static_cast<int>(digits.size());
    else
      digits += ch;
  }
  if (pointAt < 0) pointAt = static_cast<int>(digits.size());
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  // d1.d2d3... x 10^(pointAt - first - 1) before the explicit exponent.
  return seven_digits_detail::canonical(negative, digits.substr(first),
                                        exponent + pointAt - static_cast<int>(first) - 1);
}

}  // namespace rodpump
