#pragma once

#include <string>

#include "roddata/rod_string_data.h"

namespace rodpump {

// The sizes an API rod number names, in eighths of an inch: the last digit is the smallest size,
// the digits before it the largest ("1010" is the one number whose smallest size has two digits).
struct NamedSizes {
  int largest;
  int smallest;
  bool straight() const { return largest == smallest; }
  bool contains(int eighths) const { return smallest <= eighths && eighths <= largest; }
};

inline NamedSizes namedSizes(float rodNumber) {
  const std::string digits = std::to_string(static_cast<int>(rodNumber));
  if (digits == "1010") return {10, 10};
  return {std::stoi(digits.substr(0, digits.size() - 1)), digits.back() - '0'};
}

// Index into sizeFraction of a size in eighths (10/8 first, 4/8 last).
inline int sizeIndex(int eighths) { return 10 - eighths; }

}  // namespace rodpump
