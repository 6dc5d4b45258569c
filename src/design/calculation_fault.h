#pragma once

namespace rodpump {

// The quantity of the design calculation that could not be formed: the
// divisor that was zero, the value with no real result, or the result that a
// 32-bit float cannot hold.  A screen or a report that explains a fault keys
// on this, never on the wording of the message.
enum class FaultQuantity {
  fo,
  oneOverKr,
  skr,
  foOverSkr,
  nOverNo,
  nPrimeOverNoPrime,
  frequencyFactor,  // Fc of the rod string
  spOverS,
  f1OverSkr,
  twoTOverS2kr,
  f2OverSkr,
  f3OverSkr,
  rodWeightInAir,
  buoyantRodWeight,
  wrfOverSkr,
  torqueAdjustmentFactor,
  peakLoad,
  minimumLoad,
  peakTorque,
  polishedRodHorsepower,
  counterbalanceEffect,
  topRodArea,
  maximumStress,
  minimumStress,
  plungerStroke,
  pumpDisplacement,
  motorHpNemaC,
  motorHpNemaD,
  millsFactor,
};

enum class FaultKind {
  divisionByZero,  // the quantity is a divisor, and it is zero (or N/No sits on a pole)
  noRealValue,     // a fractional power of a negative quantity
  outOfRange,      // the result is not a finite float
};

// The outcome of one step of the design calculation.  A step that meets a
// division by zero, a power without a real value or a result that a 32-bit
// float cannot hold stops and names the failure here; the caller shows the
// message and no results.  The message is always a string literal, so a fault
// costs no allocation.
struct CalculationFault {         // empty message: no fault
  const char* message = nullptr;  // a string literal in plain words, for people
  FaultKind kind = FaultKind::outOfRange;
  FaultQuantity quantity = FaultQuantity::fo;
  explicit operator bool() const { return message != nullptr; }
};

// The message of a result that a float cannot hold, e.g. "result outside the
// float range: Fo".
const char* outOfRangeMessage(FaultQuantity quantity);

}  // namespace rodpump
