#pragma once

#include <array>

namespace rodpump {

// The seven rod sizes of a string, largest first, in eighths of an inch.
inline constexpr int rodSizeCount = 7;
inline constexpr std::array<int, rodSizeCount> rodSizeEighths = {10, 9, 8, 7, 6, 5, 4};

// Properties of the case's sucker-rod string.
struct RodStringData {
  float Wr = 0;  // weight in air per foot of string, lb/ft
  float Er = 0;  // elastic constant, in/lb-ft
  float Fc = 0;  // frequency factor (1 for a straight string)
  // Share of the string's length in each size: 10/8, 9/8, 8/8, 7/8, 6/8, 5/8, 4/8.
  std::array<float, rodSizeCount> sizeFraction{};
};

}  // namespace rodpump
