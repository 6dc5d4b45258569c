#pragma once

#include <cmath>

#include "design/calculation_fault.h"

// The numeric model of the design calculation: every formula is evaluated in
// x87 extended precision (long double) from 32-bit operands and rounded to a
// 32-bit float once, when its result is stored.  These helpers are that store
// and the explicit divisor test that comes before every division.
namespace design_numeric {

// Smallest magnitude that rounds to infinity when narrowed to float: halfway
// between FLT_MAX and 2^128, which round-to-nearest-even sends upwards.
inline constexpr long double floatOverflowThreshold = 0x1.ffffffp+127L;

// Rounds `value` to float into `field`, or leaves `field` alone and returns
// `outOfRange` when the value is not a finite number within the float range.
[[nodiscard]] inline CalculationFault store(float& field, long double value,
                                            const char* outOfRange) {
  if (!(std::fabs(value) < floatOverflowThreshold)) return {outOfRange};
  field = static_cast<float>(value);
  return {};
}

// A divisor of exactly zero is a fault of the case; the caller divides only
// when this returns no fault.
[[nodiscard]] inline CalculationFault requireNonZero(long double divisor, const char* whenZero) {
  if (divisor == 0) return {whenZero};
  return {};
}

}  // namespace design_numeric
