#pragma once

#include <charconv>
#include <string>

#include "text/shortest_float.h"

namespace rodpump::sheet_text {

// The numbers of the card and diagnosis sheets as text, independent of the
// locale.

// Fixed point with `decimals` digits after the point.
inline std::string fixed(double value, int decimals) {
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
  return std::string(buffer, end);
}

// The shortest text that reads back as the same float.
inline std::string shortest(float value) {
  std::string text;
  appendShortestFloat(text, value);
  return text;
}

}  // namespace rodpump::sheet_text
