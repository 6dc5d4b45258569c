#pragma once

#include <cmath>

#include "design/calculation_fault.h"

namespace rodpump {

// The numeric model of the design calculation: every formula is evaluated in
// x87 extended precision (long double) from 32-bit operands and rounded to a
// 32-bit float once, when its result is stored.  These helpers are that store,
// the explicit divisor test that comes before every division, and the floor
// that whole-number results take of the unrounded value.
namespace design_numeric {

// Smallest magnitude that rounds to infinity when narrowed to float: halfway
// between FLT_MAX and 2^128, which round-to-nearest-even sends upwards.
inline constexpr long double floatOverflowThreshold = 0x1.ffffffp+127L;

// Rounds `value` to float into `field`, or leaves `field` alone and returns
// the fault of `quantity` when the value is not a finite number within the
// float range.
//
// Inlined everywhere: as a call, the extended value travels through the stack
// and the callee reloads it before the two pushes have landed, which stalls
// every store of the calculation.  The refusal itself is rare and out of line.
[[gnu::cold, gnu::noinline]] inline CalculationFault refuseOutOfRange(FaultQuantity quantity) {
  return {outOfRangeMessage(quantity), FaultKind::outOfRange, quantity};
}
[[nodiscard, gnu::always_inline]] inline CalculationFault store(float& field, long double value,
                                                                FaultQuantity quantity) {
  if (!(std::fabs(value) < floatOverflowThreshold)) [[unlikely]]
    return refuseOutOfRange(quantity);
  field = static_cast<float>(value);
  return {};
}

// floor on an extended-precision value, the same as floorl for every long
// double.  Adding and taking away 2^63 rounds a magnitude below 2^63 to a
// whole number within one of it (the 64-bit mantissa has no fraction bits
// left at 2^63, the x87 default precision); one step down corrects a value
// that went up.  The library floorl saves and restores the whole x87
// environment on every call, which costs more than the rest of a calculation.
[[gnu::always_inline]] inline long double floorExtended(long double x) {
  constexpr long double twoTo63 = 0x1p63L;
  // Zero (keeping its sign), whole magnitudes of 2^63 and more, infinities, NaN.
  if (x == 0 || !(std::fabs(x) < twoTo63)) return x;
  const long double nearest = x > 0 ? (x + twoTo63) - twoTo63 : (x - twoTo63) + twoTo63;
  return nearest > x ? nearest - 1 : nearest;
}

// A divisor of exactly zero is a fault of the case; the caller divides only
// when this returns no fault.
[[nodiscard]] inline CalculationFault requireNonZero(long double divisor, FaultQuantity quantity,
                                                     const char* whenZero) {
  if (divisor == 0) return {whenZero, FaultKind::divisionByZero, quantity};
  return {};
}

}  // namespace design_numeric

}  // namespace rodpump
