#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "design/calculation_fault.h"

namespace rodpump {

// The numeric model of the design calculation: every formula is evaluated in
// x87 extended precision (long double) from 32-bit operands and rounded to a
// 32-bit float once, when its result is stored.  These helpers are that store,
// the explicit divisor test that comes before every division, and the floor
// that whole-number results take of the unrounded value.
namespace design_numeric {

// Rounds `value` to float into `field`, or leaves `field` alone and returns
// the fault of `quantity` when the value is not a finite number within the
// float range.
//
// The test is on the rounded float: its exponent bits are all ones exactly
// when the value is a NaN or, in the default rounding to nearest, of a
// magnitude from halfway between FLT_MAX and 2^128 up.  Integer instructions
// on the float's bits keep the test off the x87 unit, which the calculation
// itself keeps busy.
//
// The x87 rounds straight into the field (FSTP m32), and the earlier value is
// put back on a refusal.  The next formula that reads the field then loads
// what the rounding stored: one trip through memory per stored quantity (the
// test reads the bits in an asm of its own, so that the compiler does not
// take the reload from the integer copy instead).  A
// compiler-made float goes to a stack slot, then through an integer register
// into the field, and the reload waits for both.  The asm also keeps the
// extended value on the x87 stack: without it, a product or quotient of two
// stored floats that is only rounded to float is compiled as a float (SSE)
// operation (the same bits, since long double has more than twice a float's
// digits, but not the x87 evaluation of the calculation's convention).
//
// Inlined everywhere: as a call, the extended value travels through the stack
// and the callee reloads it before the two pushes have landed, which stalls
// every store of the calculation.  The refusal itself is rare and out of line.
inline constexpr std::uint32_t floatExponentBits = 0x7f800000u;
[[gnu::cold, gnu::noinline]] inline CalculationFault refuseOutOfRange(FaultQuantity quantity) {
  return {outOfRangeMessage(quantity), FaultKind::outOfRange, quantity};
}
[[nodiscard, gnu::always_inline]] inline CalculationFault store(float& field, long double value,
                                                                FaultQuantity quantity) {
  const float earlier = field;
  asm("fstps %0" : "=m"(field) : "t"(value) : "st");
  std::uint32_t bits;
  asm("movl %1, %0" : "=r"(bits) : "m"(field));
  if ((bits & floatExponentBits) == floatExponentBits) [[unlikely]] {
    field = earlier;
    return refuseOutOfRange(quantity);
  }
  return {};
}

// A stored quantity as an operand: the x87 loads it from its own place
// (FLD m32), where the store just rounded it.  Left to itself, the compiler
// loads a float that a comparison also reads into an SSE register and moves it
// to the x87 through a second stack slot, a second wait on memory.
[[gnu::always_inline]] inline long double extended(const float& stored) {
  long double x;
  asm("flds %1" : "=t"(x) : "m"(stored));
  return x;
}

// floor on an extended-precision value, the same as floorl for every long
// double.  FRNDINT rounds to a whole number in the current rounding mode,
// which gives either the floor or, for a value that is not whole, the next
// whole number up; one step down corrects that.  Zeros keep their sign,
// infinities and NaN pass through, and a value below 2^63 in magnitude is
// the only kind that can be not whole, so the step down is exact.  The
// library floorl saves and restores the whole x87 environment on every
// call, which costs more than the rest of a calculation.
[[gnu::always_inline]] inline long double floorExtended(long double x) {
  long double nearest;
  asm("frndint" : "=t"(nearest) : "0"(x));
  return nearest > x ? nearest - 1 : nearest;
}

// log2 and exp2 in long double as the x86-64 C library computes them, its own
// x87 instructions in its own order, inline: the library's calls pass the
// extended argument through memory both ways and spill every live register
// around them, which costs as much as the instructions themselves.  Only
// arguments and results within the double range take the inline path (its
// bounds are then double constants, cheaper to load than extended ones);
// anything else, zero, infinities and NaN among it, goes to the library,
// which also reports the poles and range errors.  A test holds both to the
// library bit for bit.
//
// log2 of x > 0: FYL2XP1 of x - 1 close to 1 (|x - 1| <= 0.29, the library's
// double bound), where it keeps the digits that x - 1 has; FYL2X elsewhere.
// Both multiply by the 1 below the argument.
[[gnu::always_inline]] inline long double log2Extended(long double x) {
  if (!(x > 0 && x <= DBL_MAX)) return std::log2(x);
  long double t = x - 1;
  long double result;
  if (std::fabs(t) <= 0.29) {
    if (t == 0) t = 0;  // the library takes the magnitude of a zero
    asm("fyl2xp1" : "=t"(result) : "0"(t), "u"(1.0L) : "st(1)");
  } else {
    asm("fyl2x" : "=t"(result) : "0"(x), "u"(1.0L) : "st(1)");
  }
  return result;
}

// exp2: 1 + y for |y| below 2^-65; otherwise y split into the nearest whole
// n (FRNDINT, the default rounding) and y - n, F2XM1 of that, plus 1, scaled
// by 2^n (FSCALE).
[[gnu::always_inline]] inline long double exp2Extended(long double y) {
  if (!(std::fabs(y) <= 1000)) return std::exp2(y);
  if (std::fabs(y) < 0x1p-65L) return y + 1;
  long double n;
  asm("frndint" : "=t"(n) : "0"(y));
  const long double fraction = y - n;
  long double e;
  asm("f2xm1" : "=t"(e) : "0"(fraction));
  const long double mantissa = e + 1;
  long double result;
  asm("fscale" : "=t"(result) : "0"(mantissa), "u"(n));
  return result;
}

// The power exp2(p * log2(x)) of a stored float x, the same as exp2Extended(p *
// log2Extended(x)) bit for bit, with the tests on the float's bits instead of
// on the x87.  For a float x > 0, finite:
// - the library's choice of FYL2XP1 (|x - 1| <= 0.29, x - 1 being exact in
//   long double) is x between the two floats nearest that bound;
// - x - 1 is never a negative zero, so it needs no correction;
// - |log2 x| < 150, so |p log2 x| < 1000 for |p| < 6, and |log2 x| is below
//   2^-65 only for x = 1, whose logarithm is +0, and exp2(+0) is 1 by either
//   route.
// Any other x (zero, negative, infinite, NaN) or p takes the general route.
inline constexpr std::uint32_t smallestFloatAboveNearOne = 0x3f35c290u;  // 0.7100000381
inline constexpr std::uint32_t largestFloatBelowNearOne = 0x3fa51eb8u;   // 1.2899999619
[[gnu::always_inline]] inline long double floatPower(float x, float p) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  if (bits - 1u >= 0x7f7fffffu || !(std::fabs(p) < 6.0f)) [[unlikely]]
    return exp2Extended(p * log2Extended(x));
  const long double extendedX = x;
  long double logarithm;
  if (bits >= smallestFloatAboveNearOne && bits <= largestFloatBelowNearOne) {
    asm("fyl2xp1" : "=t"(logarithm) : "0"(extendedX - 1), "u"(1.0L) : "st(1)");
  } else {
    asm("fyl2x" : "=t"(logarithm) : "0"(extendedX), "u"(1.0L) : "st(1)");
  }
  const long double y = p * logarithm;
  long double n;
  asm("frndint" : "=t"(n) : "0"(y));
  long double e;
  asm("f2xm1" : "=t"(e) : "0"(y - n));
  long double result;
  asm("fscale" : "=t"(result) : "0"(e + 1), "u"(n));
  return result;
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
