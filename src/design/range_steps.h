#pragma once

#include "design/calculation_fault.h"
#include "design/design_results.h"
#include "design/numeric_store.h"
#include "design/range_handling.h"
#include "design/well_case.h"

namespace rodpump {

// The range handling of range_handling.h, inline, for the calculation of a
// whole case (case_calculation.cpp) to run without calls; range_handling.cpp
// exports the same functions under their public names.
namespace range_steps {

using design_numeric::floorExtended;
using design_numeric::requireNonZero;
using design_numeric::store;

inline constexpr const char* zeroTopRodArea =
    "division by zero: the top-rod area is zero (the rod number is not in the top-rod table)";

// Motor and front-lever horsepower: a value below 1 is kept to hundredths,
// and a value of 1 or more (also one that the first step raised to 1.00) is
// rounded half up to a whole number.
[[gnu::always_inline]] inline CalculationFault roundHorsepower(float& hp,
                                                               FaultQuantity outOfRange) {
  if (hp < 1.0f) {
    const long double small = hp;
    if (auto f = store(hp, floorExtended(small * 100.0f + 0.5f) / 100.0f, outOfRange)) return f;
  }
  if (hp >= 1.0f) {
    const long double large = hp;
    if (auto f = store(hp, floorExtended(large + 0.5f), outOfRange)) return f;
  }
  return {};
}

[[gnu::always_inline]] inline bool withinChartRange(const DesignResults& r, float foSkrLimit) {
  return isSpeedWithinChartRange(r.nOverNo) && isLoadWithinChartRange(r.foOverSkr, foSkrLimit);
}

[[gnu::always_inline]] inline RangeHandling rangeHandling(const DesignResults& r, float foSkrLimit,
                                                          float unitType) {
  return decideRangeHandling(withinChartRange(r, foSkrLimit), unitType);
}

[[gnu::always_inline]] inline CalculationFault millsCalculation(const WellCase& c, float topRodArea,
                                                                DesignResults& r) {
  const long double S = c.strokeLength;
  const long double N = c.strokesPerMinute;
  const long double D = c.plungerDiameter;
  const long double L = c.pumpDepth;
  const long double A = topRodArea;
  const long double W = r.rodWeightInAir;
  const long double Fo = r.fo;

  if (auto f = store(r.millsFactor, N * N * S / 70500.0f, FaultQuantity::millsFactor)) return f;
  const long double millsFactor = r.millsFactor;

  if (auto f = store(r.peakLoad, (1.0f + millsFactor) * W + Fo, FaultQuantity::peakLoad)) return f;
  if (auto f = requireNonZero(A, FaultQuantity::topRodArea, zeroTopRodArea)) return f;
  const long double peakLoad = r.peakLoad;
  if (auto f = store(r.maximumStress, peakLoad / A, FaultQuantity::maximumStress)) return f;
  if (auto f = store(r.minimumLoad, (0.76f - millsFactor) * W, FaultQuantity::minimumLoad))
    return f;
  const long double minimumLoad = r.minimumLoad;
  if (auto f = store(r.peakTorque, (peakLoad - minimumLoad) * S / 4.0f, FaultQuantity::peakTorque))
    return f;

  // Polished-rod power: hundredths below 1, otherwise cut (not rounded) to a
  // whole number.
  constexpr FaultQuantity hpRange = FaultQuantity::polishedRodHorsepower;
  if (auto f =
          store(r.polishedRodHorsepower, (peakLoad - minimumLoad) * S * N / 750000.0f, hpRange))
    return f;
  if (r.polishedRodHorsepower < 1.0f) {
    const long double hp = r.polishedRodHorsepower;
    if (auto f =
            store(r.polishedRodHorsepower, floorExtended(hp * 100.0f + 0.5f) / 100.0f, hpRange))
      return f;
  }
  if (r.polishedRodHorsepower >= 1.0f) {
    const long double hp = r.polishedRodHorsepower;
    if (auto f = store(r.polishedRodHorsepower, floorExtended(hp), hpRange)) return f;
  }

  // A net stroke of exactly zero (as left when Sp/S was zero) stands for the
  // full polished-rod stroke.
  if (r.plungerStroke == 0.0f) r.plungerStroke = c.strokeLength;
  const long double Sp = r.plungerStroke;
  const long double halfD = D / 2.0f;
  if (auto f = store(r.pumpDisplacement, halfD * halfD * 0.4662134f * Sp * N,
                     FaultQuantity::pumpDisplacement))
    return f;

  const long double PD = r.pumpDisplacement;
  constexpr FaultQuantity motorCRange = FaultQuantity::motorHpNemaC;
  constexpr FaultQuantity motorDRange = FaultQuantity::motorHpNemaD;
  if (auto f = store(r.motorHpNemaC, PD * L / 45000.0f, motorCRange)) return f;
  if (auto f = store(r.motorHpNemaD, PD * L / 56000.0f, motorDRange)) return f;
  if (auto f = roundHorsepower(r.motorHpNemaC, motorCRange)) return f;
  return roundHorsepower(r.motorHpNemaD, motorDRange);
}

[[gnu::always_inline]] inline CalculationFault frontLeverFactors(const WellCase& c,
                                                                 float topRodArea,
                                                                 DesignResults& r) {
  const long double S = c.strokeLength;
  const long double N = c.strokesPerMinute;
  const long double A = topRodArea;

  const long double peakTorque = r.peakTorque;
  if (auto f = store(r.peakTorque, 0.65f * peakTorque, FaultQuantity::peakTorque)) return f;
  const long double oldPeakLoad = r.peakLoad;
  if (auto f = store(r.peakLoad, oldPeakLoad * 0.9f, FaultQuantity::peakLoad)) return f;
  const long double oldMinimumLoad = r.minimumLoad;
  if (auto f = store(r.minimumLoad, oldMinimumLoad * 1.07f, FaultQuantity::minimumLoad)) return f;

  if (auto f = requireNonZero(A, FaultQuantity::topRodArea, zeroTopRodArea)) return f;
  const long double peakLoad = r.peakLoad;
  const long double minimumLoad = r.minimumLoad;
  if (auto f = store(r.maximumStress, peakLoad / A, FaultQuantity::maximumStress)) return f;

  constexpr FaultQuantity hpRange = FaultQuantity::polishedRodHorsepower;
  if (auto f =
          store(r.polishedRodHorsepower, (peakLoad - minimumLoad) * S * N / 750000.0f, hpRange))
    return f;
  if (auto f = roundHorsepower(r.polishedRodHorsepower, hpRange)) return f;

  const long double counterbalance = r.counterbalanceEffect;
  if (auto f = store(r.counterbalanceEffect, counterbalance * 0.85f,
                     FaultQuantity::counterbalanceEffect))
    return f;

  constexpr FaultQuantity motorCRange = FaultQuantity::motorHpNemaC;
  constexpr FaultQuantity motorDRange = FaultQuantity::motorHpNemaD;
  const long double motorC = r.motorHpNemaC;
  if (auto f = store(r.motorHpNemaC, motorC * 0.8f, motorCRange)) return f;
  const long double motorD = r.motorHpNemaD;
  if (auto f = store(r.motorHpNemaD, motorD * 0.8f, motorDRange)) return f;
  if (auto f = roundHorsepower(r.motorHpNemaC, motorCRange)) return f;
  return roundHorsepower(r.motorHpNemaD, motorDRange);
}

}  // namespace range_steps

}  // namespace rodpump
